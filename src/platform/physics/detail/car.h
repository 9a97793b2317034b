#pragma once
// The runtime side of a car: a btRaycastVehicle on its chassis and the driver's input turned into
// steering, drive and brakes before each step.
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle_desc.h"

namespace platform::physics::detail {

// Wheel rays find what the chassis mask names, but never triggers, bodies the physics moves or
// the chassis itself, so a trigger lying on the road cannot swallow the wheels and a knocked cone
// does not lift the car.
class WheelRaycaster final : public btVehicleRaycaster {
public:
    WheelRaycaster(const btCollisionWorld& world, const btRigidBody& chassis);
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    const btCollisionWorld* _world;
    const btRigidBody* _chassis;
};

class Car {
public:
    // Adds the car to the world; the chassis must outlive it. Brakes are impulses per fixed step.
    Car(btDiscreteDynamicsWorld& world, btRigidBody& chassis, const VehicleDesc& desc, float fixedStep);
    ~Car();
    Car(Car&&) noexcept = default;
    Car& operator=(Car&&) = delete;

    BodyId Chassis() const { return _desc.chassis; }
    void SetInput(float throttle, float steering, bool handbrake);
    void SetEnginePower(float power) { _desc.enginePower = power; }
    void BeforeStep();
    // Puts the wheels where the chassis ended the step.
    void AfterStep();
    float SpeedKmh() const;
    WheelState Wheel(int index) const;

private:
    VehicleDesc _desc;
    float _fixedStep;
    float _throttle = 0;
    float _steering = 0;
    bool _handbrake = false;
    std::unique_ptr<WheelRaycaster> _raycaster;
    std::unique_ptr<btRaycastVehicle> _vehicle;
    btDiscreteDynamicsWorld* _world;
};

}  // namespace platform::physics::detail
