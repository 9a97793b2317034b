// One fixed physics step of a parking scene: a car circling on a ground box among 300 static props.
// Our PhysicsWorld (events, layers, wheel rays that skip triggers) beside a bare Bullet world
// holding the same bodies and the same raycast vehicle; and the same scene as scene objects, a
// frame of the engine with the physics components and the template's car doing that step.
// The "Touching" pair adds loose cones on the car's circle, so that contacts are really solved:
// the car knocks them about for a few laps, then the scene starts again.
// The "AmongObstacles" pairs hold as many cones as the career's ten levels, each with or without
// its CollidableObject and the trigger sphere it adds (10 m across the cone's scale), lining the
// car's circle just clear of it: one every 7 m as in a level's slalom (the others stand away), or
// all of them packed round the circle, where the car is inside some forty spheres at once.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench_engine.h"
#include "game/collidable_object.h"
#include "platform/physics/components/components.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace {

using namespace platform::physics;

constexpr float kStep = 1.0f / 50.0f;
constexpr float kCruiseKmh = 20.0f;
constexpr float kSteering = 0.5f;
constexpr int kPropColumns = 20;
constexpr int kPropRows = 15;

// Props on a grid well away from the car's circle, so both worlds drive the same path.
glm::vec3 PropPosition(int column, int row) {
    return {-57.0f + 6.0f * static_cast<float>(column), 0.5f, 40.0f + 6.0f * static_cast<float>(row)};
}

BodyDesc StaticBox(glm::vec3 position, glm::vec3 halfExtents) {
    BodyDesc desc;
    desc.shapes = {{BoxShape{halfExtents}}};
    desc.position = position;
    return desc;
}

constexpr glm::vec3 kConeHalf{0.2f, 0.4f, 0.2f};
constexpr float kConeMass = 4.0f;
constexpr int kCones = 24;
constexpr int kTouchingSteps = 1500;  // 30 s: about three laps, then a fresh scene

struct OurScene {
    PhysicsWorld world{WorldSettings{.fixedStep = kStep}};
    VehicleId vehicle;
    BodyId chassis;
    int touching = 0;  // contacts of the car open now

    explicit OurScene(const std::vector<glm::vec3>& cones) {
        world.CreateBody(StaticBox({0.0f, -0.5f, 0.0f}, {200.0f, 0.5f, 200.0f}));
        for (int column = 0; column < kPropColumns; ++column) {
            for (int row = 0; row < kPropRows; ++row) {
                world.CreateBody(StaticBox(PropPosition(column, row), glm::vec3(0.5f)));
            }
        }
        for (const glm::vec3& p : cones) {
            BodyDesc cone = StaticBox(p, kConeHalf);
            cone.mass = kConeMass;
            world.CreateBody(cone);
        }
        VehicleDesc car;
        chassis = car.chassis = world.CreateBody(SmallCarChassis({0.0f, 0.6f, 0.0f}));
        vehicle = world.CreateVehicle(car);
    }
    void Step() {
        world.SetInput(vehicle, world.SpeedKmh(vehicle) < kCruiseKmh ? 1.0f : 0.0f, kSteering, false);
        world.Advance(kStep);
        for (const ContactEvent& e : world.TakeEvents()) {
            if (e.a != chassis && e.b != chassis) continue;
            if (e.kind == ContactKind::CollisionBegin) ++touching;
            if (e.kind == ContactKind::CollisionEnd) --touching;
        }
    }
};

// Where the car is on its first lap, for the cones: every few metres of its circle.
std::vector<glm::vec3> ConesOnThePath() {
    OurScene probe({});
    std::vector<glm::vec3> cones;
    for (int step = 1; static_cast<int>(cones.size()) < kCones; ++step) {
        probe.Step();
        if (step > 50 && step % 12 == 0) {
            const glm::vec3 p = probe.world.Position(probe.chassis);
            cones.push_back({p.x, kConeHalf.y, p.z});
        }
    }
    return cones;
}

void BM_PhysicsWorldStep(benchmark::State& state) {
    OurScene scene({});
    for (auto _ : state) scene.Step();
    state.counters["kmh"] = scene.world.SpeedKmh(scene.vehicle);
}
BENCHMARK(BM_PhysicsWorldStep);

void BM_PhysicsWorldStepTouching(benchmark::State& state) {
    const std::vector<glm::vec3> cones = ConesOnThePath();
    auto scene = std::make_unique<OurScene>(cones);
    long steps = 0, touchingSteps = 0;
    for (auto _ : state) {
        if (steps % kTouchingSteps == kTouchingSteps - 1) {
            state.PauseTiming();
            scene = std::make_unique<OurScene>(cones);
            state.ResumeTiming();
        }
        scene->Step();
        ++steps;
        touchingSteps += scene->touching > 0 ? 1 : 0;
    }
    state.counters["touching"] = static_cast<double>(touchingSteps) / static_cast<double>(std::max(steps, 1L));
}
BENCHMARK(BM_PhysicsWorldStepTouching);

// The plainest Bullet set-up of the same scene, driven by the same rules as our car.
class BareWorld {
public:
    explicit BareWorld(const std::vector<glm::vec3>& cones = {}) {
        _world.setGravity(btVector3(0, -9.81f, 0));
        AddBox(btVector3(0, -0.5f, 0), btVector3(200, 0.5f, 200));
        for (int column = 0; column < kPropColumns; ++column) {
            for (int row = 0; row < kPropRows; ++row) {
                const glm::vec3 p = PropPosition(column, row);
                AddBox(btVector3(p.x, p.y, p.z), btVector3(0.5f, 0.5f, 0.5f));
            }
        }
        for (const glm::vec3& p : cones)
            AddBox(btVector3(p.x, p.y, p.z), btVector3(kConeHalf.x, kConeHalf.y, kConeHalf.z), kConeMass);
        const BodyDesc chassisDesc = SmallCarChassis({0.0f, 0.6f, 0.0f});
        for (const ShapePart& part : chassisDesc.shapes) {
            const glm::vec3 half = std::get<BoxShape>(part.shape).halfExtents;
            _shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
            _chassisShape.addChildShape(
                btTransform(btQuaternion::getIdentity(), btVector3(part.offset.x, part.offset.y, part.offset.z)),
                _shapes.back().get());
        }
        btVector3 inertia;
        _chassisShape.calculateLocalInertia(chassisDesc.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(chassisDesc.mass, nullptr, &_chassisShape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(0, 0.6f, 0));
        info.m_friction = chassisDesc.friction;
        _bodies.push_back(std::make_unique<btRigidBody>(info));
        _chassis = _bodies.back().get();
        _chassis->setActivationState(DISABLE_DEACTIVATION);
        _world.addRigidBody(_chassis);

        const WheelDesc& w = _desc.wheel;
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = w.stiffness;
        tuning.m_suspensionCompression = w.dampingCompression;
        tuning.m_suspensionDamping = w.dampingRelaxation;
        tuning.m_maxSuspensionTravelCm = w.suspensionTravel * 100.0f;
        tuning.m_frictionSlip = w.friction;
        tuning.m_maxSuspensionForce = w.maxSuspensionForce;
        _vehicle = std::make_unique<btRaycastVehicle>(tuning, _chassis, &_raycaster);
        _vehicle->setCoordinateSystem(0, 1, 2);
        for (int i = 0; i < kWheelCount; ++i) {
            const glm::vec3 p = _desc.wheelPositions[static_cast<std::size_t>(i)];
            btWheelInfo& wheel = _vehicle->addWheel(btVector3(p.x, p.y, p.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                    w.suspensionRestLength, w.radius, tuning, i < 2);
            wheel.m_rollInfluence = w.rollInfluence;
        }
        _world.addAction(_vehicle.get());
    }

    ~BareWorld() {
        _world.removeAction(_vehicle.get());
        for (auto& body : _bodies) _world.removeRigidBody(body.get());
    }

    void Step() {
        const float kmh = _vehicle->getCurrentSpeedKmHour();
        const float lockShare =
            std::lerp(1.0f, _desc.steeringAtTopSpeed, std::min(std::abs(kmh) / _desc.topSpeedKmh, 1.0f));
        const bool drive = kmh < kCruiseKmh;
        for (int i = 0; i < kWheelCount; ++i) {
            _vehicle->setSteeringValue(i < 2 ? kSteering * _desc.maxSteeringAngle * lockShare : 0.0f, i);
            _vehicle->applyEngineForce(drive && i >= 2 ? _desc.engineForce / 2.0f : 0.0f, i);
            _vehicle->setBrake(drive ? 0.0f : _desc.rollingResistance * kStep, i);
        }
        _world.stepSimulation(kStep, 1, kStep);
    }

    float Kmh() const { return _vehicle->getCurrentSpeedKmHour(); }

private:
    void AddBox(const btVector3& position, const btVector3& half, float mass = 0.0f) {
        _shapes.push_back(std::make_unique<btBoxShape>(half));
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) _shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, _shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(position);
        _bodies.push_back(std::make_unique<btRigidBody>(info));
        _world.addRigidBody(_bodies.back().get());
    }

    VehicleDesc _desc;
    btDefaultCollisionConfiguration _configuration;
    btCollisionDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    btDiscreteDynamicsWorld _world{&_dispatcher, &_broadphase, &_solver, &_configuration};
    btDefaultVehicleRaycaster _raycaster{&_world};
    std::vector<std::unique_ptr<btCollisionShape>> _shapes;
    btCompoundShape _chassisShape;
    std::vector<std::unique_ptr<btRigidBody>> _bodies;
    btRigidBody* _chassis = nullptr;
    std::unique_ptr<btRaycastVehicle> _vehicle;
};

void BM_BareBulletStep(benchmark::State& state) {
    BareWorld world;
    for (auto _ : state) world.Step();
    state.counters["kmh"] = world.Kmh();
}
BENCHMARK(BM_BareBulletStep);

void BM_BareBulletStepTouching(benchmark::State& state) {
    const std::vector<glm::vec3> cones = ConesOnThePath();
    auto world = std::make_unique<BareWorld>(cones);
    long steps = 0;
    for (auto _ : state) {
        if (steps % kTouchingSteps == kTouchingSteps - 1) {
            state.PauseTiming();
            world = std::make_unique<BareWorld>(cones);
            state.ResumeTiming();
        }
        world->Step();
        ++steps;
    }
}
BENCHMARK(BM_BareBulletStepTouching);

// The scene as objects: colliders for the ground and the props, the template's car with its
// Rigidbody, body and cabin colliders and four wheels, on an engine with the physics subsystem.
class ObjectScene {
public:
    // Cones at `cones`, each with its CollidableObject when `answering`.
    explicit ObjectScene(const std::vector<glm::vec3>& cones = {}, bool answering = false) {
        _engine->AddSubsystem(std::make_unique<platform::PhysicsSystem>(WorldSettings{.fixedStep = kStep}));
        _bench.Start();
        Box("Ground", {0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
        for (int column = 0; column < kPropColumns; ++column) {
            for (int row = 0; row < kPropRows; ++row) Box("Prop", PropPosition(column, row), glm::vec3(1.0f));
        }
        platform::GameObject& car = _engine->CreateObject("Car");
        auto& rigidbody = car.AddComponent<platform::Rigidbody>();
        rigidbody.mass = 1000.0f;
        rigidbody.centerOfMass = {0.0f, 0.48f, 0.0f};
        auto& body = car.AddComponent<platform::BoxCollider>();
        body.center = {0.0f, 0.58f, 0.0f};
        body.size = {1.7f, 0.6f, 3.9f};
        platform::GameObject& cabin = _engine->CreateObject("Cabin", &car.transform());
        cabin.transform().SetLocalPosition({0.0f, 1.13f, -0.2f});
        cabin.AddComponent<platform::BoxCollider>().size = {1.5f, 0.5f, 2.0f};
        _car = &car.AddComponent<platform::vehicle::VehicleController>();
        platform::Ref<platform::GameObject>* wheels[] = {&_car->frontLeftWheel, &_car->frontRightWheel,
                                                         &_car->rearLeftWheel, &_car->rearRightWheel};
        for (int i = 0; i < kWheelCount; ++i) {
            platform::GameObject& wheel = _engine->CreateObject("Wheel", &car.transform());
            wheel.transform().SetLocalPosition({i % 2 == 0 ? -0.73f : 0.73f, 0.3f, i < 2 ? 1.25f : -1.2f});
            *wheels[i] = &wheel;
        }
        for (const glm::vec3& p : cones) {
            // As the cone template has it: a tenth of a metre a unit.
            platform::GameObject& cone = _engine->CreateObject("Cone");
            cone.SetTag("Obstacle");
            cone.transform().SetPosition({p.x, 0.0f, p.z});
            cone.transform().SetLocalScale(glm::vec3(0.1f));
            auto& collider = cone.AddComponent<platform::BoxCollider>();
            collider.size = {4.5f, 7.5f, 4.5f};
            collider.center = {0.0f, 3.75f, 0.0f};
            if (answering) cone.AddComponent<Kelvaro::Game::CollidableObject>();
        }
        _engine->Step(kStep);  // builds the bodies and runs the first-frame steps
        _engine->Step(kStep);  // and the trigger spheres added there
    }
    // One frame of one physics step.
    void Step() {
        _car->Move(_car->SpeedKmh() < kCruiseKmh ? 1.0f : 0.0f, kSteering, false);
        _engine->Step(kStep);
    }
    float Kmh() const { return _car->SpeedKmh(); }

private:
    void Box(const char* name, glm::vec3 position, glm::vec3 size) {
        platform::GameObject& object = _engine->CreateObject(name);
        object.transform().SetPosition(position);
        object.AddComponent<platform::BoxCollider>().size = size;
    }

    bench::BenchEngine _bench{"physics-bench"};
    platform::Engine* _engine = &_bench.engine();
    platform::vehicle::VehicleController* _car = nullptr;
};

void BM_ComponentLayerStep(benchmark::State& state) {
    ObjectScene scene;
    for (auto _ : state) scene.Step();
    state.counters["kmh"] = scene.Kmh();
}
BENCHMARK(BM_ComponentLayerStep);

constexpr int kCareerObstacles = 76;  // the cones and barriers of the ten levels
constexpr float kClearance = 2.2f;   // from the car's path to a cone's centre

// The car's first lap, and cones beside it on the outside of the circle, `spacing` metres apart
// along it; those that do not fit stand in rows away from the circle.
std::vector<glm::vec3> ConesBesideThePath(float spacing) {
    OurScene probe({});
    std::vector<glm::vec3> lap;
    for (int step = 0; step < 600; ++step) {
        probe.Step();
        if (step >= 100) lap.push_back(probe.world.Position(probe.chassis));
    }
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : lap) centre += p / static_cast<float>(lap.size());
    std::vector<glm::vec3> cones;
    float along = spacing;
    for (std::size_t i = 1; i < lap.size() && static_cast<int>(cones.size()) < kCareerObstacles; ++i) {
        along += glm::length(lap[i] - lap[i - 1]);
        if (along < spacing) continue;
        along = 0.0f;
        glm::vec3 out = lap[i] - centre;
        out.y = 0.0f;
        cones.push_back(lap[i] + glm::normalize(out) * kClearance);
    }
    for (int i = static_cast<int>(cones.size()); i < kCareerObstacles; ++i)
        cones.push_back({-30.0f + 6.0f * static_cast<float>(i % 10), 0.0f, -60.0f - 6.0f * static_cast<float>(i / 10)});
    return cones;
}

// Arguments: cones with their CollidableObject (1) or without (0); 7 m apart (0) or packed (1).
void BM_ComponentLayerStepAmongObstacles(benchmark::State& state) {
    ObjectScene scene(ConesBesideThePath(state.range(1) ? 0.0f : 7.0f), state.range(0) != 0);
    for (auto _ : state) scene.Step();
    state.counters["kmh"] = scene.Kmh();
}
BENCHMARK(BM_ComponentLayerStepAmongObstacles)->ArgNames({"spheres", "packed"})->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
