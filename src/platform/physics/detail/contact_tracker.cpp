/*
 * Turns the dispatcher's state after a step into begin and end events. Gather reduces sensor
 * overlaps and manifolds to one entry per touching pair, sorted by body ids. Update then walks
 * that list beside the previous one and reports pairs found in only one of them. Update should run
 * once per step, and Forget must drop a body's pairs before its record goes, because reporting an
 * end still looks up both records.
 */
#include "platform/physics/detail/contact_tracker.h"

#include <algorithm>

#include "platform/physics/detail/bullet_math.h"

namespace platform::physics::detail {
namespace {

// Bullet keeps points a little apart from touching for stable stacking; those are not contact yet.
constexpr btScalar kTouchDistance = 0.01f;

bool SamePair(const auto& x, const auto& y) { return x.a == y.a && x.b == y.b; }
// Orders by a, then by b: (1, 4) comes before (2, 3), and (1, 3) before (1, 4).
bool PairBefore(const auto& x, const auto& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }

// Velocity of the body at the point: linear plus spin times arm. The stored step-start values are
// used because the solver has already changed the body's current velocity in response to the
// contact.
btVector3 PointVelocity(const BodyRecord& record, const btVector3& point) {
    const btVector3 arm = point - record.Body().getCenterOfMassPosition();
    return record.stepStartLinear + record.stepStartAngular.cross(arm);
}

}  // namespace

void ContactTracker::Gather(const SensorDispatcher& dispatcher, const BodyMap& bodies) {
    _touching.clear();
    for (const SensorOverlap& overlap : dispatcher.sensorOverlaps()) {
        // The user index holds the body's slot; IdAt adds the slot's current generation.
        const BodyId sensor = bodies.IdAt(static_cast<std::uint32_t>(overlap.sensor->getUserIndex()));
        const BodyId other = bodies.IdAt(static_cast<std::uint32_t>(overlap.other->getUserIndex()));
        // Overlaps carry no direction, depth or impulse, so their normal is zero and the approach
        // speed later works out as 0.
        const btVector3 normal(0, 0, 0);
        _touching.push_back(sensor < other ? Touch{sensor, other, overlap.point, normal, 0, 0}
                                           : Touch{other, sensor, overlap.point, normal, 0, 0});
    }
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const btManifoldPoint* deepest = nullptr;
        btScalar impulse = 0;
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() > kTouchDistance) continue;
            impulse += point.getAppliedImpulse();
            // Distance is negative when the bodies penetrate, so the smallest value is the deepest
            // point.
            if (deepest == nullptr || point.getDistance() < deepest->getDistance()) deepest = &point;
        }
        if (deepest == nullptr) continue;
        const BodyId id0 = bodies.IdAt(static_cast<std::uint32_t>(manifold.getBody0()->getUserIndex()));
        const BodyId id1 = bodies.IdAt(static_cast<std::uint32_t>(manifold.getBody1()->getUserIndex()));
        // Bullet's normal points from body 1 toward body 0.
        const btVector3 point = (deepest->getPositionWorldOnA() + deepest->getPositionWorldOnB()) * 0.5f;
        const btVector3& normal = deepest->m_normalWorldOnB;
        // Swapping the bodies to keep a < b also flips the normal, so it still points from b
        // toward a. Ids 7 and 3 are stored as 3 and 7 with -normal.
        if (id0 < id1) {
            _touching.push_back({id0, id1, point, normal, deepest->getDistance(), impulse});
        } else {
            _touching.push_back({id1, id0, point, -normal, deepest->getDistance(), impulse});
        }
    }
    // Both the merge below, which compares only neighbours, and the walk in Update depend on this
    // order.
    std::sort(_touching.begin(), _touching.end(), [](const Touch& x, const Touch& y) { return PairBefore(x, y); });
    // Compound bodies touch through several manifolds: one pair, the deepest point, all the impulse.
    auto out = _touching.begin();
    // Compacts in place, with out never ahead of it. Entries for one pair with distances -0.01 and
    // -0.03 and impulses 2 and 5 become one at -0.03 with impulse 7.
    for (auto it = _touching.begin(); it != _touching.end(); ++it) {
        if (out != _touching.begin() && SamePair(*(out - 1), *it)) {
            Touch& kept = *(out - 1);
            kept.impulse += it->impulse;
            if (it->distance < kept.distance) {
                kept.point = it->point;
                kept.normal = it->normal;
                kept.distance = it->distance;
            }
        } else {
            *out++ = *it;
        }
    }
    _touching.erase(out, _touching.end());
}

void ContactTracker::Update(const SensorDispatcher& dispatcher, const BodyMap& bodies,
                            std::vector<ContactEvent>& events) {
    // The last step's pairs become _previous, and Gather clears and refills the other buffer.
    std::swap(_previous, _touching);
    Gather(dispatcher, bodies);

    const auto emit = [&](const Touch& touch, bool started) {
        // AtIndex does not check that the slot is occupied, so both bodies must still exist, even
        // for a pair that has ended.
        const BodyRecord& recordA = bodies.AtIndex(touch.a.index);
        const BodyRecord& recordB = bodies.AtIndex(touch.b.index);
        ContactEvent event;
        // End events keep ContactEvent's default point, normal, speed and impulse.
        if (started) {
            event.point = ToGlm(touch.point);
            event.normal = ToGlm(touch.normal);
            // The normal points from b to a, so b approaching gives a positive value. With b
            // moving at 5 along it and a at 2, the speed is 3; separating bodies are clamped to 0.
            const btVector3 closing = PointVelocity(recordB, touch.point) - PointVelocity(recordA, touch.point);
            event.approachSpeed = std::max(closing.dot(touch.normal), 0.0f);
            event.impulse = touch.impulse;
        }
        if (!recordA.IsTrigger() && !recordB.IsTrigger()) {
            event.kind = started ? ContactKind::CollisionBegin : ContactKind::CollisionEnd;
            event.a = touch.a;
            event.b = touch.b;
            event.userIdA = recordA.UserId();
            event.userIdB = recordB.UserId();
            events.push_back(event);
            return;
        }
        // Each trigger of the pair hears of the other side.
        event.kind = started ? ContactKind::TriggerEnter : ContactKind::TriggerExit;
        event.impulse = 0;
        if (recordA.IsTrigger()) {
            event.a = touch.a;
            event.b = touch.b;
            event.userIdA = recordA.UserId();
            event.userIdB = recordB.UserId();
            events.push_back(event);
        }
        // Two triggers produce two events. This one swaps the sides and flips the normal, so it
        // still runs from the event's b to its a.
        if (recordB.IsTrigger()) {
            event.a = touch.b;
            event.b = touch.a;
            event.userIdA = recordB.UserId();
            event.userIdB = recordA.UserId();
            event.normal = -event.normal;
            events.push_back(event);
        }
    };

    auto before = _previous.begin();
    auto now = _touching.begin();
    // Merges two sorted lists. Before {1-2, 1-4} and now {1-2, 1-3}: 1-2 is in both and stays
    // silent, 1-3 begins, then 1-4 ends. Events thus come out in pair order.
    while (before != _previous.end() || now != _touching.end()) {
        if (now == _touching.end() || (before != _previous.end() && PairBefore(*before, *now))) {
            emit(*before++, false);
        } else if (before == _previous.end() || PairBefore(*now, *before)) {
            emit(*now++, true);
        } else {
            ++before;
            ++now;
        }
    }
}

void ContactTracker::Forget(BodyId id) {
    // Only _touching matters, since the next Update makes it the list to compare against and
    // discards the old _previous. Erasing keeps the sort order.
    std::erase_if(_touching, [id](const Touch& touch) { return touch.a == id || touch.b == id; });
}

}  // namespace platform::physics::detail
