/*
 * Moves an object around a target. Each LateUpdate copies named input into the axes, steps both by
 * the frame's time, and then derives position and aim from the new angles. The orbit is computed
 * afresh from the axes each time, so they hold the rig's lasting state, not the transform.
 */
#include "platform/camera_rig/free_look_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace platform {

void RigAxis::Reflect(StructBuilder<RigAxis>& type) {
    type.Field("inputAxisName", &RigAxis::inputAxisName)
        .Field("inputAxisValue", &RigAxis::inputAxisValue)
        .Field("value", &RigAxis::value)
        .Field("minValue", &RigAxis::minValue)
        .Field("maxValue", &RigAxis::maxValue)
        .Field("wrap", &RigAxis::wrap)
        .Field("speed", &RigAxis::speed);
}

void RigAxis::Step(float seconds) {
    value += inputAxisValue * speed * seconds;
    const float range = maxValue - minValue;
    if (wrap && range > 0.0f) {
        // With limits -180 and 180, 190 gives fmod(370, 360) = 10 and so -170. The remainder keeps
        // its sign, so -190 stays at -190 and needs the extra range below to reach 170.
        value = minValue + std::fmod(value - minValue, range);
        if (value < minValue) value += range;
    } else {
        // std::clamp needs its low bound no higher than its high one; with crossed limits the
        // value is pinned to maxValue.
        value = std::clamp(value, std::min(minValue, maxValue), maxValue);
    }
}

void FreeLookRig::Reflect(TypeBuilder<FreeLookRig>& type) {
    type.Field("xAxis", &FreeLookRig::xAxis)
        .Field("yAxis", &FreeLookRig::yAxis)
        .Field("radius", &FreeLookRig::radius)
        .Field("follow", &FreeLookRig::follow)
        .Field("lookAt", &FreeLookRig::lookAt);
}

Vec3 FreeLookRig::OrbitPosition() const {
    if (!follow) return transform().position();
    const Quat view = QuatFromEuler({yAxis.value, xAxis.value, 0.0f});
    return follow->transform().position() - view * kForward * radius;
}

Vec3 FreeLookRig::LookAtPoint() const {
    if (lookAt) return lookAt->transform().position();
    if (follow) return follow->transform().position();
    return transform().position() + transform().forward();
}

void FreeLookRig::ForceCameraPosition(const Vec3& position, const Quat& rotation) {
    transform().SetPositionAndRotation(position, rotation);
}

void FreeLookRig::LateUpdate() {
    if (const Input* input = engine().subsystem<Input>()) {
        // A named axis overwrites whatever code wrote to inputAxisValue.
        for (RigAxis* axis : {&xAxis, &yAxis})
            if (!axis->inputAxisName.empty()) axis->inputAxisValue = input->GetAxis(axis->inputAxisName);
    }
    const float seconds = engine().time().deltaTime();
    xAxis.Step(seconds);
    yAxis.Step(seconds);
    if (!follow) return;
    // Position goes first, because the turn towards the target depends on where the object stands.
    transform().SetPosition(OrbitPosition());
    transform().LookAt(LookAtPoint());
}

}  // namespace platform
