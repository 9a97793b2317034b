/*
 * Drives a car made of a physics vehicle and four visual wheel objects. Start fetches the physics
 * system, and Vehicle builds the physics vehicle as soon as its body exists. Move stores what the
 * caller asked for, works out the input the physics really gets and sends it. Update decides when
 * a held brake pedal becomes reverse, repeats the last Move and then copies the physics wheels
 * onto the visual ones. OnDisable drops the vehicle, and a later Vehicle call builds a new one
 * with the same suspension mounts.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/base/log.h"
#include "platform/physics/components/physics_system.h"
#include "platform/physics/components/rigidbody.h"

namespace platform::vehicle {
namespace {

// In m/s²; Describe uses it to work out how far the springs sink under the standing car.
constexpr float kGravity = 9.81f;

}  // namespace

// The strings are the keys that scene data uses for these fields, so renaming one breaks scenes
// that set it.
void VehicleController::Reflect(TypeBuilder<VehicleController>& type) {
    type.Field("frontLeftWheel", &VehicleController::frontLeftWheel)
        .Field("frontRightWheel", &VehicleController::frontRightWheel)
        .Field("rearLeftWheel", &VehicleController::rearLeftWheel)
        .Field("rearRightWheel", &VehicleController::rearRightWheel)
        .Field("drive", &VehicleController::drive)
        .Field("enginePower", &VehicleController::enginePower)
        .Field("engineForce", &VehicleController::engineForce)
        .Field("topSpeedKmh", &VehicleController::topSpeedKmh)
        .Field("reverseTopSpeedKmh", &VehicleController::reverseTopSpeedKmh)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("steerAtTopSpeed", &VehicleController::steerAtTopSpeed)
        .Field("brakeForce", &VehicleController::brakeForce)
        .Field("handbrakeForce", &VehicleController::handbrakeForce)
        .Field("rollingResistance", &VehicleController::rollingResistance)
        .Field("engineBraking", &VehicleController::engineBraking)
        .Field("wheelRadius", &VehicleController::wheelRadius)
        .Field("reverseAfterSeconds", &VehicleController::reverseAfterSeconds)
        .Field("standingKmh", &VehicleController::standingKmh);
}

// The visitor returns false once a controller is found, which ends the walk at the first match;
// the result is null when there is none.
VehicleController* VehicleController::FindFirst(const Scene& scene) {
    VehicleController* found = nullptr;
    scene.Visit([&](GameObject& object) {
        if (object.activeInHierarchy() && !object.destroyed())
            for (VehicleController* controller : object.GetComponents<VehicleController>())
                if (controller->isActiveAndEnabled()) {
                    found = controller;
                    break;
                }
        return found == nullptr;
    });
    return found;
}

// This order is the wheel index used everywhere: Describe fills mount i from entry i, and
// PlaceWheels shows physics wheel i on it. An unset wheel gives null.
std::array<GameObject*, physics::kWheelCount> VehicleController::WheelObjects() const {
    return {frontLeftWheel.get(), frontRightWheel.get(), rearLeftWheel.get(), rearRightWheel.get()};
}

Rigidbody* VehicleController::rigidbody() const { return gameObject().GetComponent<Rigidbody>(); }

void VehicleController::Move(float throttle, float steering, bool handbrake) {
    // The request is kept apart from the throttle sent, because Update passes it back in. Feeding
    // back the -1 of a reversing car would lose what the caller asked for.
    _askedThrottle = std::clamp(throttle, -1.0f, 1.0f);
    _askedHandbrake = handbrake;
    if (!_brakePedal || _askedThrottle > 0.0f) _reversing = false;
    _throttle = _reversing ? -1.0f : _askedThrottle;
    _steering = std::clamp(steering, -1.0f, 1.0f);
    // Reverse has to drop the handbrake, or it would hold the car. With the pedal held long enough
    // at a standstill, Move(0, 0, true) sends throttle -1 and no handbrake.
    _handbrake = handbrake && !_reversing;
    // Without a vehicle the inputs just stay stored, and Update sends them once one exists.
    if (const physics::VehicleId vehicle = Vehicle()) {
        _physics->world().SetInput(vehicle, _throttle, _steering, _handbrake);
        _physics->world().SetEnginePower(vehicle, enginePower);
    }
}

void VehicleController::SetBrakePedal(bool held) {
    _brakePedal = held;
    if (!held) _reversing = false;
}

float VehicleController::SpeedKmh() const {
    return _physics && _physics->world().IsAlive(_vehicle) ? _physics->world().SpeedKmh(_vehicle) : 0.0f;
}

physics::WheelState VehicleController::Wheel(int index) const {
    return _physics && _physics->world().IsAlive(_vehicle) ? _physics->world().Wheel(_vehicle, index)
                                                           : physics::WheelState{};
}

void VehicleController::Start() {
    // Until this is set, Vehicle returns an empty id and the speed reads 0.
    _physics = engine().subsystem<PhysicsSystem>();
    PlaceWheels(Vehicle());
}

void VehicleController::Update() {
    // Throttle above 0 outweighs the pedal, so pressing both never counts towards reverse.
    const bool braking = _brakePedal && _askedThrottle <= 0.0f;
    const bool standing = std::abs(SpeedKmh()) < standingKmh;
    // Any frame that fails the test sets the time back to 0, so the standstill must be unbroken.
    // At 0.1 s a frame and the default 0.5 s, reverse comes after about five such frames.
    _brakeStanding = braking && standing && !_reversing ? _brakeStanding + engine().time().deltaTime() : 0.0f;
    if (_brakeStanding >= reverseAfterSeconds && enginePower > 0.0f) _reversing = true;
    // Move again with what it was last given: a vehicle built since, or a new engine power, takes it.
    Move(_askedThrottle, _steering, _askedHandbrake);
    PlaceWheels(Vehicle());
}

void VehicleController::OnDisable() {
    if (_physics) _physics->world().DestroyVehicle(_vehicle);
    // The mounts are kept on purpose: by now the wheel objects have been moved by the suspension,
    // so measuring them again would shift the wheels.
    _vehicle = {};
}

// Cheap to call every frame: a living vehicle is returned at once, and the body is examined only
// when one must be built. An empty result means not yet, and the next call tries again.
physics::VehicleId VehicleController::Vehicle() {
    if (!_physics || !isActiveAndEnabled()) return {};
    physics::PhysicsWorld& world = _physics->world();
    if (world.IsAlive(_vehicle)) return _vehicle;
    Rigidbody* body = rigidbody();
    if (!body || body->isKinematic || !body->isActiveAndEnabled()) return {};
    const physics::BodyId chassis = _physics->BodyOf(*body);
    if (!chassis) return {};
    try {
        _vehicle = world.CreateVehicle(Describe(chassis));
    } catch (const std::invalid_argument& e) {
        engine().log().Warning(gameObject().Path() + ": " + e.what());
        // Switching itself off keeps a bad setting from being tried and logged again on every
        // frame.
        SetEnabled(false);
        return {};
    }
    return _vehicle;
}

physics::VehicleDesc VehicleController::Describe(physics::BodyId chassis) {
    physics::VehicleDesc desc;
    desc.chassis = chassis;
    desc.wheel.radius = wheelRadius;
    desc.drive = drive;
    desc.engineForce = engineForce;
    desc.enginePower = enginePower;
    desc.brakeForce = brakeForce;
    desc.handbrakeForce = handbrakeForce;
    desc.rollingResistance = rollingResistance;
    desc.engineBraking = engineBraking;
    desc.topSpeedKmh = topSpeedKmh;
    desc.reverseTopSpeedKmh = reverseTopSpeedKmh;
    desc.maxSteeringAngle = glm::radians(maxSteerAngle);
    desc.steeringAtTopSpeed = steerAtTopSpeed;
    if (!_mounts) {
        // Four springs share the weight: each sinks g / (4 * stiffness) under it. The mount sits
        // that much less than the rest length above where the template shows the wheel.
        const physics::PhysicsWorld& world = _physics->world();
        const Vec3 origin = world.Position(chassis);
        const Quat toChassis = glm::inverse(world.Rotation(chassis));
        // With a rest length of 0.3 and a stiffness of 24.525, the springs sink 9.81 / 98.1 = 0.1,
        // so the mount sits 0.2 above the wheel's centre.
        const float lift = desc.wheel.suspensionRestLength - kGravity / (4.0f * desc.wheel.stiffness);
        const auto wheels = WheelObjects();
        // Starting from the description's own positions leaves a default mount for each wheel
        // without an object.
        _mounts = desc.wheelPositions;
        for (std::size_t i = 0; i < wheels.size(); ++i)
            if (wheels[i]) (*_mounts)[i] = toChassis * (wheels[i]->transform().position() - origin) + kUp * lift;
    }
    desc.wheelPositions = *_mounts;
    return desc;
}

void VehicleController::PlaceWheels(physics::VehicleId vehicle) {
    if (!vehicle) return;
    const auto wheels = WheelObjects();
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        // A car may lack some wheel objects; its physics wheels still work, they are just not
        // shown.
        if (!wheels[i]) continue;
        const physics::WheelState wheel = _physics->world().Wheel(vehicle, static_cast<int>(i));
        wheels[i]->transform().SetPositionAndRotation(wheel.position, wheel.rotation);
    }
}

}  // namespace platform::vehicle
