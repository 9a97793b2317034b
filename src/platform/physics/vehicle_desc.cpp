#include "platform/physics/vehicle_desc.h"

namespace platform::physics {

BodyDesc SmallCarChassis(glm::vec3 position, glm::quat rotation) {
    BodyDesc desc;
    // Body and cabin sit above the origin, which is the centre of mass, 0.48 m over the road.
    desc.shapes = {
        {BoxShape{{0.85f, 0.3f, 1.95f}}, {0.0f, 0.1f, 0.0f}},
        {BoxShape{{0.75f, 0.25f, 1.0f}}, {0.0f, 0.65f, -0.2f}},
    };
    desc.position = position;
    desc.rotation = rotation;
    desc.mass = 1000.0f;
    desc.layer = layer::Car;
    return desc;
}

}  // namespace platform::physics
