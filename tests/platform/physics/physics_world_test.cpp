/*
 * Exercises the physics world through its public calls: a test describes bodies, creates them,
 * advances the world in fixed steps and then checks poses, velocities, contact events or ray hits.
 * Bodies are known by handles, which stop naming anything once the body is destroyed. Contact
 * events gather in the world until TakeEvents hands them over, so a test interested in later ones
 * has to take the earlier ones first. Expected heights, speeds and distances follow from the sizes
 * and start positions given in the test.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_test_scene.h"
#include "platform/physics/physics.h"

namespace platform::physics {
namespace {

using test_scene::BoxDesc;
using test_scene::GroundDesc;
using test_scene::RunFor;
using ::testing::ElementsAre;

// A box of mass 0 that reports what passes through instead of stopping it. sees names the layers
// it reacts to, all of them unless a test narrows it.
BodyDesc TriggerDesc(glm::vec3 position, glm::vec3 halfExtents, LayerMask sees = layer::All) {
    BodyDesc desc = BoxDesc(position, halfExtents, 0.0f);
    desc.trigger = true;
    desc.mask = sees;
    return desc;
}

// The radius matters to the tests: a ball on the ground has its centre at y = 0.25, so one dropped
// from 5 m falls 4.75 m.
BodyDesc BallDesc(glm::vec3 position) {
    BodyDesc desc;
    desc.shapes = {{SphereShape{0.25f}}};
    desc.position = position;
    desc.mass = 1.0f;
    return desc;
}

// What tests compare: the kind and the two bodies.
struct Seen {
    ContactKind kind;
    BodyId a;
    BodyId b;
    // Lets ElementsAre compare whole entries. Points, speeds and impulses are left out, so those
    // need checks with a tolerance.
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> Summary(const std::vector<ContactEvent>& events) {
    std::vector<Seen> seen;
    for (const ContactEvent& e : events) seen.push_back({e.kind, e.a, e.b});
    return seen;
}

bool Names(const ContactEvent& e, BodyId id) { return e.a == id || e.b == id; }

TEST(PhysicsWorldStepping, RunsWholeFixedStepsAndCapsEachAdvance) {
    PhysicsWorld world(WorldSettings{.fixedStep = 0.02f, .maxStepsPerAdvance = 8});
    struct Frame {
        float seconds;
        int steps;
        float alpha;
    };
    // The rows share one world, so each starts from the time left by the one before. 0.01 s is
    // half a step; another 0.01 completes it; 0.05 gives two steps and leaves 0.01. With 1.0 s
    // more, 50 steps are due, 8 run, and the half step is kept. Zero, negative and NaN times
    // change nothing, so 0.03 and the 0.01 left make the last two steps.
    const Frame frames[] = {
        {0.01f, 0, 0.5f}, {0.01f, 1, 0.0f}, {0.05f, 2, 0.5f},
        {1.0f, 8, 0.5f},  // a hitch: eight steps, the rest of the backlog is dropped
        {0.0f, 0, 0.5f},  {-1.0f, 0, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0, 0.5f},
        {0.03f, 2, 0.0f},
    };
    std::uint64_t total = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.seconds);
        EXPECT_EQ(world.Advance(frame.seconds), frame.steps);
        EXPECT_NEAR(world.InterpolationAlpha(), frame.alpha, 1e-4);
        total += static_cast<std::uint64_t>(frame.steps);
        EXPECT_EQ(world.StepCount(), total);
    }
}

// Everything the world does in a few seconds: a stack, a ball, a kinematic pusher, a car, bodies
// created and destroyed on the way. Returns every pose and event, as raw numbers.
std::vector<float> Record() {
    test_scene::CarScene scene;
    PhysicsWorld& world = scene.world;
    // The order is relied on below: index 0 is the chassis and 1 to 5 are the stack from the
    // bottom up, so bodies[2] is the second box.
    std::vector<BodyId> bodies{scene.chassis};
    for (float level = 0; level < 5; ++level) {
        bodies.push_back(world.CreateBody(BoxDesc({3.0f, 0.5f + 1.01f * level, 6.0f}, glm::vec3(0.5f), 20.0f)));
    }
    BodyDesc pusher = BoxDesc({6.0f, 0.5f, 6.0f}, {0.5f, 0.5f, 2.0f}, 0.0f);
    pusher.kinematic = true;
    const BodyId kinematic = world.CreateBody(pusher);
    std::vector<float> out;
    for (int step = 0; step < 300; ++step) {
        world.SetInput(scene.car, 1.0f, std::sin(0.02f * static_cast<float>(step)), step > 200);
        // Set before the step, so that the step carries the move. The pusher's face starts at x =
        // 5.5 and the stack's side is at 3.5, so at 0.02 m a step it gets there around step 100.
        world.SetPosition(kinematic, {6.0f - 0.02f * static_cast<float>(step), 0.5f, 6.0f});
        if (step == 50) bodies.push_back(world.CreateBody(BallDesc({3.0f, 8.0f, 6.0f})));
        if (step == 150) world.DestroyBody(bodies[2]);
        world.Advance(world.FixedStep());
        for (BodyId id : bodies) {
            // The destroyed box stays in the list, and asking for the position of a dead handle
            // throws. From step 150 on a step adds seven numbers fewer, in both recordings alike.
            if (!world.IsAlive(id)) continue;
            const glm::vec3 p = world.Position(id);
            const glm::quat q = world.Rotation(id);
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        // Taken after every step, so an event stands next to the poses of its own step and a
        // change in timing shows too.
        for (const ContactEvent& e : world.TakeEvents()) {
            out.insert(out.end(),
                       {static_cast<float>(e.kind), static_cast<float>(e.a.index), static_cast<float>(e.b.index),
                        e.point.x, e.point.y, e.point.z, e.approachSpeed, e.impulse});
        }
    }
    return out;
}

TEST(PhysicsWorldStepping, IdenticalWorldsStayBitIdentical) {
    const std::vector<float> first = Record();
    const std::vector<float> second = Record();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Compares bits, not values: == would let 0.0 pass for -0.0 and would fail on a NaN that
        // is the same in both.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(first[i]), std::bit_cast<std::uint32_t>(second[i])) << "at " << i;
    }
}

TEST(PhysicsWorldBodies, EveryShapeRestsOnAMeshFloorAtItsSize) {
    struct Case {
        const char* name;
        std::vector<ShapePart> shapes;
        float restHeight;  // of the body origin above the floor
    };
    ConvexHullShape cube;
    for (float x : {-0.5f, 0.5f}) {
        for (float y : {-0.5f, 0.5f}) {
            for (float z : {-0.5f, 0.5f}) cube.points.push_back({x, y, z});
        }
    }
    // Rest heights are the distance from the origin down to the lowest point. The capsule's 2.0
    // includes its round ends, hence 1.0. The compound's lower box is centred at 0.7 and reaches
    // down to 0.2 above the origin, so the origin itself comes to rest at -0.2, under the floor.
    const Case cases[] = {
        {"box", {{BoxShape{{0.5f, 0.25f, 0.5f}}}}, 0.25f},
        {"sphere", {{SphereShape{0.4f}}}, 0.4f},
        {"capsule, height end to end", {{CapsuleShape{0.3f, 2.0f}}}, 1.0f},
        {"convex hull", {{cube}}, 0.5f},
        {"compound above its centre of mass",
         {{BoxShape{glm::vec3(0.5f)}, {0.0f, 0.7f, 0.0f}}, {BoxShape{glm::vec3(0.5f)}, {0.0f, 1.7f, 0.0f}}},
         -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        BodyDesc floor;
        floor.shapes = {
            {TriangleMeshShape{{{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 2, 1, 0, 3, 2}}}};
        world.CreateBody(floor);
        BodyDesc desc;
        desc.shapes = c.shapes;
        // Starts half a metre too high, so the body has to fall and be stopped by the mesh; it
        // cannot pass by staying where it was put.
        desc.position = {0.0f, c.restHeight + 0.5f, 0.0f};
        desc.mass = 1.0f;
        const BodyId body = world.CreateBody(desc);
        RunFor(world, 3.0f);
        EXPECT_NEAR(world.Position(body).y, c.restHeight, 0.05f);
        // The height alone could also be met by a body still moving through it.
        EXPECT_TRUE(world.IsAtRest(body));
    }
}

TEST(PhysicsWorldBodies, RejectsWhatCannotBeSimulated) {
    BodyDesc noShape;
    BodyDesc negativeMass = BoxDesc({}, glm::vec3(0.5f), -1.0f);
    BodyDesc flatBox = BoxDesc({}, {0.5f, 0.0f, 0.5f}, 1.0f);
    BodyDesc dynamicMesh;
    dynamicMesh.shapes = {{TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}}}};
    dynamicMesh.mass = 1.0f;
    // Three points have the indices 0 to 2, so 3 points past the end. The mass is left alone, so
    // the index is the reason for the refusal, not a moving mesh.
    BodyDesc brokenMesh;
    brokenMesh.shapes = {{TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}}}};
    PhysicsWorld world;
    for (const BodyDesc* desc : {&noShape, &negativeMass, &flatBox, &dynamicMesh, &brokenMesh}) {
        EXPECT_THROW(world.CreateBody(*desc), std::invalid_argument);
    }
    const BodyId ground = world.CreateBody(GroundDesc());
    EXPECT_THROW(world.CreateVehicle(test_scene::CarOn(ground)), std::invalid_argument);  // a static chassis
}

// Two bodies told to pass through each other do; once one is gone, a new body (which may take
// its place in memory) is met as any other.
TEST(PhysicsWorldBodies, IgnoredPairsPassThroughAndEndWithTheirBodies) {
    PhysicsWorld world;
    const BodyId floor = world.CreateBody(GroundDesc());
    const BodyId box = world.CreateBody(BoxDesc({0.0f, 1.0f, 0.0f}, glm::vec3(0.5f), 10.0f));
    world.IgnoreCollisions(box, floor);
    RunFor(world, 0.5f);
    // The box starts half a metre clear of the floor. In 0.5 s it falls about 1.2 m, to roughly y
    // = -0.2, where a floor that held it would have stopped it at 0.5.
    EXPECT_LT(world.Position(box).y, 0.0f) << "through the floor it ignores";
    world.DestroyBody(floor);
    world.CreateBody(GroundDesc());
    world.Teleport(box, {0.0f, 1.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    RunFor(world, 1.0f);
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.05f) << "the new floor holds it";
}

TEST(PhysicsWorldBodies, StaleHandlesNameNothing) {
    PhysicsWorld world;
    const BodyId first = world.CreateBody(BoxDesc({}, glm::vec3(0.5f), 1.0f));
    world.DestroyBody(first);
    const BodyId second = world.CreateBody(BoxDesc({}, glm::vec3(0.5f), 1.0f));
    EXPECT_EQ(second.index, first.index);  // the slot is reused...
    EXPECT_FALSE(world.IsAlive(first));    // ...under a new generation
    EXPECT_TRUE(world.IsAlive(second));
    EXPECT_THROW(world.Position(first), std::invalid_argument);
    EXPECT_THROW(world.Position(BodyId{}), std::invalid_argument);
    // Unlike Position, destroying through an old handle does not throw. The second body has the
    // same index, so going by the index alone would destroy it.
    world.DestroyBody(first);  // ignored
    EXPECT_TRUE(world.IsAlive(second));
}

TEST(PhysicsWorldBodies, ForcesLastOneAdvanceImpulsesActAtOnceKinematicMovesCarryVelocity) {
    // Without gravity, the velocities below come from the pushes alone.
    PhysicsWorld world(WorldSettings{.gravity = {0.0f, 0.0f, 0.0f}});
    const BodyId body = world.CreateBody(BoxDesc({}, glm::vec3(0.5f), 2.0f));
    // An impulse of 4 on a mass of 2 adds 2 m/s, visible before any step has run.
    world.ApplyImpulse(body, {0.0f, 0.0f, 4.0f});
    EXPECT_FLOAT_EQ(world.LinearVelocity(body).z, 2.0f);

    world.ApplyForce(body, {10.0f, 0.0f, 0.0f});
    ASSERT_EQ(world.Advance(3.0f * world.FixedStep()), 3);
    // 10 N on 2 kg is 5 m/s² over all three steps of that one Advance. The next Advance must leave
    // the speed as it is, as the force has ended.
    EXPECT_NEAR(world.LinearVelocity(body).x, 10.0f / 2.0f * 3.0f * world.FixedStep(), 1e-4);
    world.Advance(world.FixedStep());
    EXPECT_NEAR(world.LinearVelocity(body).x, 10.0f / 2.0f * 3.0f * world.FixedStep(), 1e-4);

    // Off the centre, a force also spins the body.
    world.ApplyForce(body, {0.0f, 0.0f, 10.0f}, world.Position(body) + glm::vec3(0.5f, 0.0f, 0.0f));
    world.Advance(world.FixedStep());
    // The arm (0.5, 0, 0) crossed with the force (0, 0, 10) is a torque of (0, -5, 0), hence the
    // negative sign.
    EXPECT_LT(world.AngularVelocity(body).y, 0.0f);

    BodyDesc moverDesc = BoxDesc({0.0f, 5.0f, 0.0f}, glm::vec3(0.5f), 0.0f);
    moverDesc.kinematic = true;
    const BodyId mover = world.CreateBody(moverDesc);
    world.SetPosition(mover, {0.1f, 5.0f, 0.0f});
    world.Advance(world.FixedStep());
    EXPECT_NEAR(world.LinearVelocity(mover).x, 0.1f / world.FixedStep(), 1e-3);
    world.Teleport(mover, {50.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    world.Advance(world.FixedStep());
    // A teleport is a jump, not a move: taken as one, these 50 m in a single step would give an
    // enormous speed.
    EXPECT_EQ(world.LinearVelocity(mover), glm::vec3(0.0f));
    EXPECT_EQ(world.Position(mover), glm::vec3(50.0f, 5.0f, 0.0f));
}

TEST(PhysicsWorldContacts, FallingThroughATriggerAndLandingTellsEachStartAndEndOnce) {
    PhysicsWorld world;
    const BodyId ground = world.CreateBody(GroundDesc());
    // The trigger spans y = 2 to 3. The ball, with its radius of 0.25, enters with its centre near
    // 3.25, leaves near 1.75 and lands at 0.25, which gives the three events their order.
    const BodyId trigger = world.CreateBody(TriggerDesc({0.0f, 2.5f, 0.0f}, glm::vec3(0.5f)));
    BodyDesc ballDesc = BallDesc({0.0f, 5.0f, 0.0f});
    ballDesc.userId = 77;
    const BodyId ball = world.CreateBody(ballDesc);

    RunFor(world, 3.0f);
    const std::vector<ContactEvent> fall = world.TakeEvents();
    EXPECT_THAT(Summary(fall), ElementsAre(Seen{ContactKind::TriggerEnter, trigger, ball},
                                           Seen{ContactKind::TriggerExit, trigger, ball},
                                           Seen{ContactKind::CollisionBegin, ground, ball}));
    ASSERT_EQ(fall.size(), 3u);
    EXPECT_EQ(fall[0].userIdB, 77u);
    const ContactEvent& landing = fall[2];
    // The speed after a free fall of 4.75 m, about 9.65 m/s; the tolerance allows for fixed steps.
    EXPECT_NEAR(landing.approachSpeed, std::sqrt(2.0f * 9.81f * 4.75f), 0.3f);
    EXPECT_GT(landing.impulse, 0.0f);
    EXPECT_NEAR(landing.point.y, 0.0f, 0.1f);    // a fast ball sinks in for a step
    EXPECT_NEAR(landing.normal.y, -1.0f, 1e-3);  // from the ball toward the ground
    EXPECT_EQ(fall[1].approachSpeed, 0.0f);

    // Lifted off it ends once; landing again is a new start.
    world.Teleport(ball, {5.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    // The ball now falls at x = 5, well beside the trigger, which ends at x = 0.5, so no trigger
    // events are mixed in.
    RunFor(world, 3.0f);
    EXPECT_THAT(Summary(world.TakeEvents()), ElementsAre(Seen{ContactKind::CollisionEnd, ground, ball},
                                                         Seen{ContactKind::CollisionBegin, ground, ball}));
}

TEST(PhysicsWorldContacts, ATriggerSeesOnlyTheLayersItsMaskNames) {
    PhysicsWorld world;
    const BodyId trigger = world.CreateBody(TriggerDesc({0.0f, 2.0f, 0.0f}, {3.0f, 0.5f, 3.0f}, layer::Car));
    BodyDesc carLike = BallDesc({1.0f, 4.0f, 0.0f});
    carLike.layer = layer::Car;
    const BodyId seen = world.CreateBody(carLike);
    // Falls through the same trigger on the default layer, as a control: it must leave no event.
    // With no ground in this world, both balls drop out below.
    world.CreateBody(BallDesc({-1.0f, 4.0f, 0.0f}));
    RunFor(world, 2.0f);
    EXPECT_THAT(Summary(world.TakeEvents()), ElementsAre(Seen{ContactKind::TriggerEnter, trigger, seen},
                                                         Seen{ContactKind::TriggerExit, trigger, seen}));
}

TEST(PhysicsWorldContacts, ABodyCreatedNextToSleepingOnesMeetsThem) {
    PhysicsWorld world;
    world.CreateBody(GroundDesc());
    const BodyId box = world.CreateBody(BoxDesc({0.0f, 0.5f, 0.0f}, glm::vec3(0.5f), 1.0f));
    RunFor(world, 5.0f);
    world.TakeEvents();
    // Makes sure the box really sleeps; with an awake one the test would say nothing about waking
    // or pairing.
    ASSERT_TRUE(world.IsAtRest(box));
    const BodyId trigger = world.CreateBody(TriggerDesc({0.0f, 1.0f, 0.0f}, glm::vec3(2.0f)));
    world.Advance(world.FixedStep());
    EXPECT_THAT(Summary(world.TakeEvents()), ElementsAre(Seen{ContactKind::TriggerEnter, trigger, box}));
    // Falling asleep again inside is not leaving.
    RunFor(world, 5.0f);
    EXPECT_TRUE(world.TakeEvents().empty());
}

// Sphere triggers against boxes have a test of their own: it must meet the box itself, not its
// bounds, whether the box is a body of its own or one part of a compound (as a car's are).
TEST(PhysicsWorldContacts, ASphereTriggerMeetsABoxWhereTheBoxIsNotWhereItsBoundsAre) {
    for (const bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "a part of a compound" : "a box of its own");
        PhysicsWorld world;
        BodyDesc sphere;
        sphere.shapes = {{SphereShape{2.0f}}};
        sphere.trigger = true;
        const BodyId trigger = world.CreateBody(sphere);
        // A long thin box turned 45 degrees, across the line to the sphere's centre: its bounds
        // reach into the sphere long before the box does.
        BodyDesc bar;
        bar.kinematic = true;
        bar.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        bar.position = {2.6f, 0.0f, 2.6f};
        bar.shapes = {{BoxShape{{2.0f, 0.25f, 0.25f}}}};
        // The extra part hangs 3 m up, outside the sphere of radius 2, so it makes the body a
        // compound without touching the trigger itself.
        if (compound) bar.shapes.push_back({BoxShape{glm::vec3(0.25f)}, {0.0f, 3.0f, 0.0f}});
        const BodyId visitor = world.CreateBody(bar);
        world.Advance(world.FixedStep());
        // The bar's centre is 3.68 m away, less its half thickness of 0.25, about 3.43. Its bounds
        // reach in to 2.6 - 1.59 = 1.01 on both axes, a corner only 1.43 m from the centre.
        EXPECT_TRUE(world.TakeEvents().empty()) << "bounds overlap, the box is 3.4 m from the centre";
        world.SetPosition(visitor, {1.5f, 0.0f, 1.5f});
        world.Advance(world.FixedStep());
        // Now the centre is 2.12 m away and the near side 1.87, inside the radius of 2.
        EXPECT_THAT(Summary(world.TakeEvents()), ElementsAre(Seen{ContactKind::TriggerEnter, trigger, visitor}));
        world.SetPosition(visitor, {2.6f, 0.0f, 2.6f});
        world.Advance(world.FixedStep());
        EXPECT_THAT(Summary(world.TakeEvents()), ElementsAre(Seen{ContactKind::TriggerExit, trigger, visitor}));
    }
}

TEST(PhysicsWorldContacts, ADestroyedBodyIsNeverNamedAgain) {
    enum class Destroy { Visitor, Trigger, VisitorBeforeEventsAreTaken };
    for (Destroy which : {Destroy::Visitor, Destroy::Trigger, Destroy::VisitorBeforeEventsAreTaken}) {
        SCOPED_TRACE(static_cast<int>(which));
        PhysicsWorld world;
        world.CreateBody(GroundDesc());
        const BodyId trigger = world.CreateBody(TriggerDesc({0.0f, 1.0f, 0.0f}, glm::vec3(2.0f)));
        const BodyId visitor = world.CreateBody(BoxDesc({0.0f, 0.5f, 0.0f}, glm::vec3(0.5f), 1.0f));
        RunFor(world, 1.0f);
        // The third case leaves the events waiting, so destroying the visitor must also remove
        // those that already name it.
        if (which != Destroy::VisitorBeforeEventsAreTaken) {
            ASSERT_EQ(world.TakeEvents().size(), 2u);  // in the trigger, on the ground
        }
        const BodyId gone = which == Destroy::Trigger ? trigger : visitor;
        world.DestroyBody(gone);
        // Moving the survivor 30 m away would end any contact still remembered with the destroyed
        // body, and so name it once more.
        world.SetPosition(which == Destroy::Trigger ? visitor : trigger, {30.0f, 1.0f, 0.0f});
        RunFor(world, 1.0f);
        for (const ContactEvent& e : world.TakeEvents()) EXPECT_FALSE(Names(e, gone)) << static_cast<int>(e.kind);
    }
}

TEST(PhysicsWorldQueries, RaycastFindsTheNearestBodyOnTheMaskedLayers) {
    PhysicsWorld world;
    BodyDesc boxDesc = BoxDesc({0.0f, 1.0f, 0.0f}, glm::vec3(1.0f), 0.0f);
    boxDesc.userId = 5;
    const BodyId box = world.CreateBody(boxDesc);
    const BodyId trigger = world.CreateBody(TriggerDesc({0.0f, 5.0f, 0.0f}, glm::vec3(1.0f)));
    const glm::vec3 from{0.5f, 10.0f, 0.0f};
    const glm::vec3 to{0.5f, -10.0f, 0.0f};

    const std::optional<RayHit> hit = world.Raycast(from, to);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, box);
    EXPECT_EQ(hit->userId, 5u);
    EXPECT_NEAR(hit->point.y, 2.0f, 1e-4);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4);
    EXPECT_NEAR(hit->distance, 8.0f, 1e-4);

    // The trigger's top is at y = 6, above the box's at 2, so the ray meets it first once its
    // layer is included. The default mask above passed it by.
    const std::optional<RayHit> withTriggers = world.Raycast(from, to, layer::All);
    ASSERT_TRUE(withTriggers);
    EXPECT_EQ(withTriggers->body, trigger);
    EXPECT_FALSE(world.Raycast(from, to, layer::Car));
    // Ends at y = 3, a metre above the box, after crossing the trigger, which again does not
    // count.
    EXPECT_FALSE(world.Raycast(from, {0.5f, 3.0f, 0.0f}));  // stops short
}

}  // namespace
}  // namespace platform::physics
