#pragma once
// The car: a raycast vehicle (physics::PhysicsWorld::CreateVehicle) on the Rigidbody of its
// object, driven by Move.
//
//   {"name": "Car", "tag": "Player", "components": [
//      {"type": "Rigidbody", "mass": 1000, "centerOfMass": [0, 0.48, 0]},
//      {"type": "BoxCollider", "center": [0, 0.58, 0], "size": [1.7, 0.6, 3.9]},
//      {"type": "VehicleController", "frontLeftWheel": "/Car/FL", "frontRightWheel": "/Car/FR",
//       "rearLeftWheel": "/Car/RL", "rearRightWheel": "/Car/RR"}],
//    "children": [{"name": "FL", "position": [-0.73, 0.3, 1.25]}, ...]}
//
// The wheel objects are the visual wheels; in the template each sits where its wheel's centre is
// when the car stands on its springs, and the suspension hangs from there. While the car drives
// they are turned and rolled with the physics wheels. The defaults are the small car the
// physics layer is tuned for (vehicle_desc.h): a 1000 kg hatchback that parks well.
// The settings are read when the vehicle is built, on the controller's first frame;
// enginePower and the inputs are taken at every frame and every Move.
#include <array>
#include <optional>

#include "platform/physics/vehicle_desc.h"
#include "platform/runtime/registry.h"

namespace platform {
class PhysicsSystem;
class Rigidbody;
}  // namespace platform

template <>
struct platform::EnumNames<platform::physics::Drive> {
    static constexpr std::array values{std::pair{std::string_view{"Rear"}, physics::Drive::Rear},
                                       std::pair{std::string_view{"All"}, physics::Drive::All}};
};

namespace platform::vehicle {

class VehicleController : public Component {
public:
    static constexpr std::string_view TypeName = "VehicleController";
    static void Reflect(TypeBuilder<VehicleController>& type);

    Ref<GameObject> frontLeftWheel;
    Ref<GameObject> frontRightWheel;
    Ref<GameObject> rearLeftWheel;
    Ref<GameObject> rearRightWheel;
    physics::Drive drive = physics::Drive::Rear;
    float enginePower = 1.0f;  // scales the drive; 0 cuts it (the brakes still work)
    float engineForce = 2800.0f;  // newtons at full throttle
    float topSpeedKmh = 50.0f;
    float reverseTopSpeedKmh = 20.0f;
    float maxSteerAngle = 35.0f;  // degrees at full lock, standing
    float steerAtTopSpeed = 0.375f;  // the share of full lock left at top speed
    float brakeForce = 2000.0f;  // newtons per wheel at full opposite throttle
    float handbrakeForce = 4000.0f;  // newtons per rear wheel
    // Throttle let go: m/s² of rolling resistance, and engine braking in m/s² per m/s of speed.
    float rollingResistance = 0.6f;
    float engineBraking = 0.3f;
    float wheelRadius = 0.3f;
    // The brake pedal held with no throttle, standing for this long, turns into reverse.
    float reverseAfterSeconds = 0.5f;
    float standingKmh = 1.0f;  // slower than this counts as standing

    // throttle -1..1 (below 0 brakes while rolling forward, then reverses), steering -1..1
    // (above 0 turns right), used from the next physics step on.
    void Move(float throttle, float steering, bool handbrake);
    // A brake pedal (a key or trigger that brakes through the handbrake) held at a standstill
    // for `reverseAfterSeconds` backs the car up, as the phone's brake pedal does, until it is
    // let go. The handbrake on its own keeps holding the car.
    void SetBrakePedal(bool held);
    float throttle() const { return _throttle; }
    bool reversing() const { return _reversing; }
    float steering() const { return _steering; }
    bool handbrake() const { return _handbrake; }
    // Along the car's heading; negative while reversing; 0 before the vehicle is built.
    float SpeedKmh() const;
    // A physics wheel, in the order front left, front right, rear left, rear right.
    physics::WheelState Wheel(int index) const;
    Rigidbody* rigidbody() const;

    // The first enabled controller on an active object of the scene, in hierarchy order.
    static VehicleController* FindFirst(const Scene& scene);

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    // The vehicle, built (again) when its body is there and it has none.
    physics::VehicleId Vehicle();
    physics::VehicleDesc Describe(physics::BodyId chassis);
    void PlaceWheels(physics::VehicleId vehicle);
    std::array<GameObject*, physics::kWheelCount> WheelObjects() const;

    PhysicsSystem* _physics = nullptr;
    physics::VehicleId _vehicle;
    // The suspension mounts in the chassis frame, measured once from the wheel objects.
    std::optional<std::array<Vec3, physics::kWheelCount>> _mounts;
    float _throttle = 0.0f;
    float _steering = 0.0f;
    bool _handbrake = false;
    bool _brakePedal = false;
    float _brakeStanding = 0.0f;  // game seconds the brake pedal has been held at a standstill
    bool _reversing = false;
    // What Move was last given, before a held brake pedal turned into reverse.
    float _askedThrottle = 0.0f;
    bool _askedHandbrake = false;
};

}  // namespace platform::vehicle
