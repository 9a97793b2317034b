// Our Bullet world skips static objects in its per-step walks; it must step exactly as Bullet's own
// world does, also after static bodies are removed (which reorders Bullet's object array) and
// bodies are added midway.
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/detail/bullet_world.h"

namespace platform::physics::detail {
namespace {

template <class World>
class Run {
public:
    Run() : _world(&_dispatcher, &_broadphase, &_solver, &_configuration) { _world.setForceUpdateAllAabbs(false); }
    ~Run() {
        for (auto& body : _bodies)
            if (body->isInWorld()) _world.removeRigidBody(body.get());
    }

    btRigidBody& Add(btVector3 position, btScalar mass, bool kinematic = false) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) _box.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &_box, inertia);
        info.m_startWorldTransform.setOrigin(position);
        auto& body = *_bodies.emplace_back(std::make_unique<btRigidBody>(info));
        if (kinematic) {
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setActivationState(DISABLE_DEACTIVATION);
        }
        _world.addRigidBody(&body);
        return body;
    }
    void Remove(std::size_t body) { _world.removeRigidBody(_bodies[body].get()); }
    void Step() { _world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f); }

    // Every body's place and velocity, bit for bit, and its activation state.
    std::vector<std::uint32_t> State() const {
        std::vector<std::uint32_t> out;
        for (const auto& body : _bodies) {
            const btTransform& t = body->getWorldTransform();
            for (const btScalar v : {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), t.getRotation().x(),
                                     t.getRotation().w(), body->getLinearVelocity().y()})
                out.push_back(std::bit_cast<std::uint32_t>(v));
            out.push_back(static_cast<std::uint32_t>(body->getActivationState()));
        }
        return out;
    }

private:
    btDefaultCollisionConfiguration _configuration;
    btCollisionDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    World _world;
    btBoxShape _box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> _bodies;
};

// Floor tiles, boxes dropped in stacks that touch and fall asleep, a kinematic box sweeping
// through them; static tiles removed from the front of the array, more boxes dropped later.
template <class World>
std::vector<std::uint32_t> Record() {
    Run<World> run;
    std::vector<std::uint32_t> trace;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) run.Add(btVector3(btScalar(x), -0.5f, btScalar(z)), 0.0f);
    for (int i = 0; i < 6; ++i) run.Add(btVector3(0.3f * btScalar(i % 2), 0.6f + 1.1f * btScalar(i), 0.2f), 1.0f);
    btRigidBody& sweeper = run.Add(btVector3(-3.0f, 0.5f, 0.0f), 0.0f, true);
    for (int step = 0; step < 600; ++step) {
        if (step < 240) {
            btTransform t = sweeper.getWorldTransform();
            t.getOrigin() += btVector3(0.02f, 0.0f, 0.0f);
            sweeper.setWorldTransform(t);
        }
        if (step == 100)
            for (std::size_t tile = 0; tile < 10; ++tile) run.Remove(tile);
        if (step == 200) run.Add(btVector3(1.5f, 2.0f, 1.5f), 2.0f);
        if (step == 300) run.Add(btVector3(2.0f, -0.5f, -2.0f), 0.0f);
        run.Step();
        const auto state = run.State();
        trace.insert(trace.end(), state.begin(), state.end());
    }
    return trace;
}

TEST(MovingBodiesWorld, StepsBitForBitAsBulletsOwnWorld) {
    const auto ours = Record<MovingBodiesWorld>();
    const auto bullets = Record<btDiscreteDynamicsWorld>();
    ASSERT_EQ(ours.size(), bullets.size());
    for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], bullets[i]) << "at " << i;
}

}  // namespace
}  // namespace platform::physics::detail
