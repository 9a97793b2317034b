#include "support/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"

namespace test {
namespace {

using platform::Vec3;

constexpr float kCruiseKmh = 32.0f;
constexpr float kReverseKmh = 9.0f;
constexpr float kReverseCoastKmh = 9.0f;  // backing up, the pedal is let go from here at least
constexpr float kBraking = 2.6f;       // m/s² the speed plan allows itself to need
constexpr float kBayBraking = 1.4f;    // the same, into the bay
constexpr float kLookahead = 2.6f;     // m, at a crawl; grows with speed
constexpr float kStopRadius = 0.25f;   // m short of the end from which the car brakes to a stand
constexpr float kStoppedKmh = 0.3f;
constexpr float kBendWindow = 7.0f;    // m of path whose turning counts as one bend

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

// The point `distance` along the polyline past `from` on segment `segment`, running on straight
// past its end.
Vec3 Ahead(const std::vector<Vec3>& points, std::size_t segment, Vec3 from, float distance) {
    Vec3 at = from;
    for (std::size_t i = segment; i + 1 < points.size(); ++i) {
        const float left = glm::length(points[i + 1] - at);
        if (left >= distance) return at + (points[i + 1] - at) * (distance / std::max(left, 1e-4f));
        distance -= left;
        at = points[i + 1];
    }
    const Vec3 last = points.back() - points[points.size() - 2];
    return at + glm::normalize(last) * distance;
}

}  // namespace

Autopilot::Autopilot(platform::Engine& engine) : _engine(&engine) {
    platform::Scene* scene = engine.activeScene();
    if (!scene) return;
    _car = platform::vehicle::VehicleController::FindFirst(*scene);
    for (auto* logic : scene->FindObjectsOfType<platform::vehicle::ParkingLogic>())
        if (logic->isActiveAndEnabled()) _level = logic;
    if (!_level || !_car) return;
    platform::Transform* route = nullptr;
    for (std::size_t i = 0; i < _level->transform().childCount(); ++i)
        if (_level->transform().GetChild(i).gameObject().name() == "Route") route = &_level->transform().GetChild(i);
    if (!route) return;
    Vec3 from = Flat(_car->transform().position());
    for (std::size_t i = 0; i < route->childCount(); ++i) {
        const platform::Transform& point = route->GetChild(i);
        const bool reverse = point.gameObject().name() == "Reverse";
        if (_legs.empty() || _legs.back().reverse != reverse) _legs.push_back({reverse, {from}});
        from = Flat(point.position());
        _legs.back().points.push_back(from);
    }
    // The rear axle is followed; backing up it leads the car's centre, so its path runs on past
    // the point where the centre is to stop.
    const float wheelbase = Wheelbase();
    for (Leg& leg : _legs)
        if (leg.reverse) {
            const Vec3 last = leg.points.back() - leg.points[leg.points.size() - 2];
            leg.points.back() += glm::normalize(last) * wheelbase * 0.5f;
        }
}

Vec3 Autopilot::RearAxle() const {
    const auto at = [](const platform::Ref<platform::GameObject>& w) { return Flat(w->transform().position()); };
    return (at(_car->rearLeftWheel) + at(_car->rearRightWheel)) * 0.5f;
}

float Autopilot::Wheelbase() const {
    const auto at = [](const platform::Ref<platform::GameObject>& w) { return Flat(w->transform().position()); };
    return std::max(glm::length((at(_car->frontLeftWheel) + at(_car->frontRightWheel)) * 0.5f - RearAxle()), 0.5f);
}

void Autopilot::Hold(float vertical, float horizontal, bool handbrake) {
    if (auto* input = _engine->subsystem<platform::Input>()) {
        input->ForceAxis("Vertical", vertical);
        input->ForceAxis("Horizontal", horizontal);
        input->SetKey("space", handbrake);
    }
}

void Autopilot::Brake(float kmh, float steering) {
    // Going forward the brake pedal; backing up the handbrake, as a held brake pedal would back on.
    if (kmh > 0.0f) Hold(-1.0f, steering);
    else Hold(0.0f, steering, true);
}

void Autopilot::Release() {
    if (auto* input = _engine->subsystem<platform::Input>()) {
        input->ForceAxis("Vertical", std::nullopt);
        input->ForceAxis("Horizontal", std::nullopt);
        input->SetKey("space", false);
    }
}

void Autopilot::Steer() {
    platform::vehicle::VehicleController* car = _car.get();
    if (!car || _leg >= _legs.size()) return Hold(0.0f, 0.0f);
    const Leg& leg = _legs[_leg];
    const float kmh = car->SpeedKmh();
    const bool last = _leg + 1 == _legs.size();

    if (_stopping) {
        // A change of direction waits for the car to stand.
        if (std::abs(kmh) > kStoppedKmh) return Brake(kmh, 0.0f);
        _stopping = false;
        _coasting = false;
        ++_leg;
        _segment = 0;
        return Hold(0.0f, 0.0f);
    }

    const platform::Transform& body = car->transform();
    const Vec3 rear = RearAxle();
    const float wheelbase = Wheelbase();

    // Where the rear axle is along the leg: the nearest point of this segment or the next ones.
    const std::vector<Vec3>& points = leg.points;
    Vec3 onPath = points.front();
    float bestGap = 1e9f;
    std::size_t bestSegment = _segment;
    for (std::size_t i = _segment; i + 1 < points.size() && i < _segment + 3; ++i) {
        const Vec3 a = points[i];
        const Vec3 ab = points[i + 1] - a;
        const float t = std::clamp(glm::dot(rear - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        const Vec3 p = a + ab * t;
        if (const float gap = glm::length(rear - p); gap < bestGap) {
            bestGap = gap;
            bestSegment = i;
            onPath = p;
        }
    }
    _segment = bestSegment;

    // What is left of the leg for the car's centre, which is what has to end on the last point.
    float left = glm::length(points[_segment + 1] - onPath);
    for (std::size_t i = _segment + 1; i + 1 < points.size(); ++i) left += glm::length(points[i + 1] - points[i]);
    if (!leg.reverse) left -= wheelbase * 0.5f;

    const float pace = std::abs(kmh) / 3.6f;
    const Vec3 target = Ahead(points, _segment, onPath, kLookahead + 0.25f * pace);
    const Vec3 local = glm::inverse(body.rotation()) * (target - rear);
    const float reach2 = std::max(local.x * local.x + local.z * local.z, 1.0f);
    const float wheelAngle = glm::degrees(std::atan(2.0f * wheelbase * local.x / reach2));
    const float lockShare =
        std::lerp(1.0f, car->steerAtTopSpeed, std::min(std::abs(kmh) / std::max(car->topSpeedKmh, 1.0f), 1.0f));
    const float steering = std::clamp(wheelAngle / (car->maxSteerAngle * lockShare), -1.0f, 1.0f);

    if (left <= kStopRadius) {
        if (!last) {
            _stopping = true;
            return Hold(0.0f, steering);
        }
        // In the bay: brake to a stand, then let go, so that a held brake is not taken for reverse.
        if (std::abs(kmh) > kStoppedKmh) return Brake(kmh, 0.0f);
        return Hold(0.0f, 0.0f);
    }
    // As fast as the car can still brake from, for the end of the leg and for each bend ahead:
    // the sharper the bend, the slower through it.
    const float cruise = (leg.reverse ? kReverseKmh : kCruiseKmh) * (1.0f - 0.4f * std::abs(steering));
    const auto reachable = [](float through, float metres, float braking = kBraking) {
        return std::sqrt(through * through / 12.96f + 2.0f * braking * std::max(metres, 0.0f)) * 3.6f;
    };
    // Into the bay gently: the last metres decide where the car stands.
    float wanted = std::min(cruise, reachable(1.0f, left - kStopRadius, last ? kBayBraking : kBraking));
    // A bend is as sharp as the turning of the path over a few metres from it; the car keeps to
    // the bend's speed until it is through (bends it has just passed still count).
    std::vector<float> at;  // path distance of each inner point from the car's place
    std::vector<float> bend;
    float distance = -glm::length(onPath - points[_segment]);
    for (std::size_t i = std::max<std::size_t>(_segment, 1); i + 1 < points.size(); ++i) {
        if (i > _segment) distance += glm::length(points[i] - points[i - 1]);
        const Vec3 in = glm::normalize(points[i] - points[i - 1]);
        const Vec3 out = glm::normalize(points[i + 1] - points[i]);
        bend.push_back(glm::degrees(std::acos(std::clamp(glm::dot(in, out), -1.0f, 1.0f))));
        at.push_back(distance);
    }
    for (std::size_t i = 0; i < bend.size(); ++i) {
        float turning = 0.0f;
        for (std::size_t j = 0; j < bend.size(); ++j)
            if (at[j] >= at[i] && at[j] - at[i] < kBendWindow) turning += bend[j];
        if (at[i] < -kBendWindow) continue;
        const float through = std::max(6.0f, (leg.reverse ? kReverseKmh : kCruiseKmh) - 0.3f * turning);
        wanted = std::min(wanted, reachable(through, at[i] - 1.0f));
    }
    if (!leg.reverse) {
        if (kmh < wanted - 0.5f) return Hold(1.0f, steering);
        if (kmh > wanted + 2.0f) return Brake(kmh, steering);
        return Hold(0.0f, steering);
    }
    // Backing up the brake pedal drives until it is let go; pressed again while rolling it brakes,
    // so once let go the car coasts until it stands before it backs on.
    const float back = -kmh;
    if (back > wanted + 4.0f) return Brake(kmh, steering);
    if (_coasting && std::abs(kmh) < kStoppedKmh) _coasting = false;
    if (!_coasting && back < std::max(wanted, kReverseCoastKmh)) return Hold(-1.0f, steering);
    _coasting = true;
    Hold(0.0f, steering);
}

}  // namespace test
