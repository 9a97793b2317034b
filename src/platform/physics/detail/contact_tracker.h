#pragma once
// Contact events by comparing the touching pairs of one step with those of the step before.
// Bullet's contact-started callbacks fire twice for some pairs and again at teardown; a diff of
// the manifolds tells each start and end exactly once.
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/detail/body_record.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/slot_map.h"
#include "platform/physics/physics_types.h"

namespace platform::physics::detail {

using BodyMap = SlotMap<BodyRecord, BodyId>;

class ContactTracker {
public:
    // Reads the dispatcher's manifolds and sphere-trigger overlaps after a step and appends the
    // starts and ends it finds.
    void Update(const SensorDispatcher& dispatcher, const BodyMap& bodies, std::vector<ContactEvent>& events);
    // Drops the body's pairs without telling anyone.
    void Forget(BodyId id);

private:
    struct Touch {
        BodyId a;  // a < b
        BodyId b;
        btVector3 point;
        btVector3 normal;  // from b toward a
        btScalar distance;
        btScalar impulse;
    };
    void Gather(const SensorDispatcher& dispatcher, const BodyMap& bodies);

    std::vector<Touch> _touching;  // sorted by (a, b)
    std::vector<Touch> _previous;
};

}  // namespace platform::physics::detail
