#pragma once
// A free-look orbit rig for the camera on its own object: two axes (heading and pitch, in
// degrees), a radius, a target it follows and one it looks at. Each late step it turns the
// axes by their input and places its object on the orbit.
//
// Axis input comes from a named input axis (Input::GetAxis) when the axis has a name, or
// from code writing `inputAxisValue` when the name is empty; either way the value moves
// by input × speed degrees per second of game time, then wraps or stops at its limits.
// The camera sits `radius` behind the followed target along the view that the heading and
// pitch give (pitch positive: above, looking down), and turns to the look-at target.
#include <string>
#include <string_view>

#include "platform/runtime/registry.h"

namespace platform {

struct RigAxis {
    std::string inputAxisName;  // empty: the rig reads no input of its own
    float inputAxisValue = 0.0f;
    float value = 0.0f;
    float minValue = -180.0f;
    float maxValue = 180.0f;
    bool wrap = false;      // past one limit comes back in at the other (a heading)
    float speed = 300.0f;   // degrees per second at an input of 1; negative turns the other way
    static void Reflect(StructBuilder<RigAxis>& type);

    // One frame of input over `seconds`, then the limits.
    void Step(float seconds);
};

class FreeLookRig : public Component {
public:
    static constexpr std::string_view TypeName = "FreeLookRig";
    static void Reflect(TypeBuilder<FreeLookRig>& type);

    RigAxis xAxis{.inputAxisName = "Mouse X", .inputAxisValue = 0.0f, .value = 0.0f, .minValue = -180.0f,
                  .maxValue = 180.0f, .wrap = true, .speed = 300.0f};
    RigAxis yAxis{.inputAxisName = "Mouse Y", .inputAxisValue = 0.0f, .value = 15.0f, .minValue = -10.0f,
                  .maxValue = 70.0f, .wrap = false, .speed = 90.0f};
    float radius = 6.0f;
    Ref<GameObject> follow;  // the orbit's centre; without one the rig stays where it is
    Ref<GameObject> lookAt;  // where the camera aims; the followed target when not set

    // Where the axes and the radius put the camera now, and the point it looks at.
    Vec3 OrbitPosition() const;
    Vec3 LookAtPoint() const;
    // Puts the camera at `position` turned to `rotation` at once; the axes keep their
    // values, so the next late step goes back to the orbit they give.
    void ForceCameraPosition(const Vec3& position, const Quat& rotation);

    void LateUpdate() override;
};

}  // namespace platform
