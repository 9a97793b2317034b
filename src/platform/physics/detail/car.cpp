#include "platform/physics/detail/car.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/bullet_world.h"

namespace platform::physics::detail {
namespace {

constexpr float kMetresPerSecondToKmh = 3.6f;
// The drive fades out over the last tenth of the top speed rather than switching off at it.
constexpr float kTopSpeedFade = 0.1f;

bool IsFront(int wheel) { return wheel == kFrontLeft || wheel == kFrontRight; }

}  // namespace

WheelRaycaster::WheelRaycaster(const btCollisionWorld& world, const btRigidBody& chassis)
    : _world(&world), _chassis(&chassis) {}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    // A loose prop is shoved by the body, never climbed by a wheel.
    LayerRayCallback ray(from, to, MaskOf(*_chassis->getBroadphaseHandle()) & layer::Solid, _chassis, true);
    _world->rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    // The vehicle only asks whether something was hit.
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
}

Car::Car(btDiscreteDynamicsWorld& world, btRigidBody& chassis, const VehicleDesc& desc, float fixedStep)
    : _desc(desc), _fixedStep(fixedStep), _raycaster(std::make_unique<WheelRaycaster>(world, chassis)), _world(&world) {
    const WheelDesc& w = desc.wheel;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = w.stiffness;
    tuning.m_suspensionCompression = w.dampingCompression;
    tuning.m_suspensionDamping = w.dampingRelaxation;
    // Metres to centimetres: a travel of 0.3 becomes 30.
    tuning.m_maxSuspensionTravelCm = w.suspensionTravel * 100.0f;
    tuning.m_frictionSlip = w.friction;
    tuning.m_maxSuspensionForce = w.maxSuspensionForce;
    _vehicle = std::make_unique<btRaycastVehicle>(tuning, &chassis, _raycaster.get());
    // Right is X, up is Y and forward is Z.
    _vehicle->setCoordinateSystem(0, 1, 2);
    // Springs push down (-Y); the axle points left so that Bullet's forward, up x axle, is +Z.
    const btVector3 down(0, -1, 0);
    const btVector3 axle(-1, 0, 0);
    // Wheels are added in index order, so i names the same wheel in wheelPositions, IsFront and
    // later calls on the vehicle.
    for (int i = 0; i < kWheelCount; ++i) {
        btWheelInfo& info = _vehicle->addWheel(ToBt(desc.wheelPositions[static_cast<std::size_t>(i)]), down, axle,
                                               w.suspensionRestLength, w.radius, tuning, IsFront(i));
        info.m_rollInfluence = w.rollInfluence;
    }
    // A parked car must still feel its throttle: Bullet would let the chassis sleep under it.
    chassis.setActivationState(DISABLE_DEACTIVATION);
    world.addAction(_vehicle.get());
}

Car::~Car() {
    // A moved-from car has no vehicle and nothing to undo.
    if (!_vehicle) return;
    _world->removeAction(_vehicle.get());
    // Bullet ignores a plain setActivationState while deactivation is disabled, so the state is
    // forced to let the chassis sleep again.
    _vehicle->getRigidBody()->forceActivationState(ACTIVE_TAG);
}

void Car::SetInput(float throttle, float steering, bool handbrake) {
    _throttle = std::clamp(throttle, -1.0f, 1.0f);
    _steering = std::clamp(steering, -1.0f, 1.0f);
    _handbrake = handbrake;
}

void Car::BeforeStep() {
    const float speed = SpeedKmh();
    const float pace = std::abs(speed);

    const float lockShare = std::lerp(1.0f, _desc.steeringAtTopSpeed, std::min(pace / _desc.topSpeedKmh, 1.0f));
    const float steer = _steering * _desc.maxSteeringAngle * lockShare;

    // Opposite throttle brakes while the car still rolls the other way, then drives that way.
    float drive = 0;
    // Coasting: rolling resistance and engine braking, shared by the four wheels.
    const float mass = _vehicle->getRigidBody()->getInvMass() > 0 ? 1.0f / _vehicle->getRigidBody()->getInvMass() : 0.0f;
    float brake = mass * (_desc.rollingResistance + _desc.engineBraking * pace / kMetresPerSecondToKmh) /
                  static_cast<float>(kWheelCount);
    if (_throttle != 0) {
        const bool against =
            (_throttle > 0 && speed < -_desc.reverseBelowKmh) || (_throttle < 0 && speed > _desc.reverseBelowKmh);
        if (against) {
            brake = _desc.brakeForce * std::abs(_throttle);
        } else {
            const float limit = _throttle > 0 ? _desc.topSpeedKmh : _desc.reverseTopSpeedKmh;
            const float headroom = std::clamp((limit - pace) / (kTopSpeedFade * limit), 0.0f, 1.0f);
            drive = _throttle * _desc.engineForce * _desc.enginePower * headroom;
            brake = 0;
        }
    }
    if (_handbrake) drive = 0;

    const int driven = _desc.drive == Drive::All ? kWheelCount : 2;
    for (int i = 0; i < kWheelCount; ++i) {
        const bool front = IsFront(i);
        const bool isDriven = _desc.drive == Drive::All || !front;
        const float wheelBrake = !front && _handbrake ? std::max(brake, _desc.handbrakeForce) : brake;
        _vehicle->setSteeringValue(front ? steer : 0.0f, i);
        _vehicle->applyEngineForce(isDriven ? drive / static_cast<float>(driven) : 0.0f, i);
        _vehicle->setBrake(wheelBrake * _fixedStep, i);
    }
}

void Car::AfterStep() {
    for (int i = 0; i < kWheelCount; ++i) {
        // Bullet clears the ground contact when it places a wheel; the step's rays still hold.
        btWheelInfo& info = _vehicle->getWheelInfo(i);
        const bool onGround = info.m_raycastInfo.m_isInContact;
        // Passing false uses the chassis's actual transform rather than the interpolated one of
        // its motion state.
        _vehicle->updateWheelTransform(i, false);
        info.m_raycastInfo.m_isInContact = onGround;
    }
}

float Car::SpeedKmh() const {
    const btRigidBody& chassis = *_vehicle->getRigidBody();
    // Only motion along the car's nose counts: sliding sideways reads 0, reversing is negative,
    // and 10 m/s forward gives 36.
    return chassis.getLinearVelocity().dot(_vehicle->getForwardVector()) * kMetresPerSecondToKmh;
}

WheelState Car::Wheel(int index) const {
    const btWheelInfo& info = _vehicle->getWheelInfo(index);
    const btTransform& transform = info.m_worldTransform;
    return {ToGlm(transform.getOrigin()), ToGlm(transform.getRotation()), ToGlm(info.m_raycastInfo.m_contactPointWS),
            info.m_raycastInfo.m_isInContact};
}

}  // namespace platform::physics::detail
