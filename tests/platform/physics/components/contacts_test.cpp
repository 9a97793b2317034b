// Contact notifications of the physics components: who hears what, and how often.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/physics/components/components.h"
#include "support/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using platform::Collider;
using platform::Collision;
using platform::GameObject;
using platform::Vec3;

// Writes down every contact it hears as "enter NAME", "exit NAME" or "hit NAME".
class ContactProbe : public platform::Component {
public:
    static constexpr std::string_view TypeName = "ContactProbe";
    // Handed to the game through registerExtra, so that the probes placed in the Contacts scene
    // can be created along with the platform's own components.
    static void Register(platform::ComponentRegistry& r) { r.Add<ContactProbe>(); }

    // A radius in local units, so the object's scale applies to it; 0 or less adds no sphere.
    float addTriggerSphere = 0.0f;  // on the first frame, as an obstacle does
    bool destroyOnEnter = false;
    std::vector<std::string> heard;
    // Not owned: the vector must live at least as long as the probe that writes to it. Null means
    // no copy is kept.
    std::vector<std::string>* journal = nullptr;  // a copy that outlives the probe
    Collision last;

    // Runs on the first frame, not inside AddComponent, which leaves a test time to set
    // addTriggerSphere. Radius and trigger flag are in turn set after the collider is attached, so
    // the body must take its shape from the values as they stand afterwards.
    void Start() override {
        if (addTriggerSphere <= 0.0f) return;
        auto& sphere = gameObject().AddComponent<platform::SphereCollider>();
        sphere.radius = addTriggerSphere;
        sphere.isTrigger = true;
    }
    void OnTriggerEnter(Collider& other) override {
        Note("enter " + other.gameObject().name());
        // The enter is noted before the object is destroyed, so the journal holds the very contact
        // that caused it.
        if (destroyOnEnter) engine().Destroy(gameObject());
    }
    void OnTriggerExit(Collider& other) override { Note("exit " + other.gameObject().name()); }
    // Solid contacts are noted only when they start. The probe has no handler for their end, which
    // is why lifting the ball off the ground leaves no entry.
    void OnCollisionEnter(const Collision& collision) override {
        Note("hit " + collision.gameObject->name());
        last = collision;
    }

private:
    void Note(const std::string& what) {
        heard.push_back(what);
        if (journal) journal->push_back(what);
    }
};

test::GameSetup Contacts() {
    return {.assets = test::FixturesDir() / "vehicle", .scene = "Contacts", .registerExtra = ContactProbe::Register};
}

// The position is set before the caller adds any component, so colliders and bodies start out in
// the right place. The engine owns the object; the reference is good until it is destroyed.
GameObject& Make(test::HeadlessGame& game, const std::string& name, Vec3 position) {
    GameObject& object = game.engine().CreateObject(name);
    object.transform().SetPosition(position);
    return object;
}

TEST(PhysicsContacts, BothSidesHearEveryStartAndEveryEndOnce) {
    test::HeadlessGame game(Contacts());
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunSeconds(3.0);
    // The gate carries two probes, the second of them disabled, so one trigger tests both cases.
    const auto gateProbes = game.Object("/Gate")->GetComponents<ContactProbe>();
    auto* ball = game.Get<ContactProbe>("/Ball");
    EXPECT_THAT(gateProbes[0]->heard, ElementsAre("enter Ball", "exit Ball"));
    EXPECT_THAT(gateProbes[1]->heard, IsEmpty()) << "a disabled component hears nothing";
    EXPECT_THAT(ball->heard, ElementsAre("enter Gate", "exit Gate", "hit Ground"));
    EXPECT_THAT(game.Get<ContactProbe>("/Ground")->heard, ElementsAre("hit Ball"));

    const Collision& landing = ball->last;
    EXPECT_EQ(landing.collider, game.Object("/Ground")->GetComponent<platform::BoxCollider>());
    // The ground has a collider but no Rigidbody, so the collision names the one and leaves the
    // other null.
    EXPECT_EQ(landing.rigidbody, nullptr);
    EXPECT_NEAR(landing.point.y, 0.0f, 0.15f) << "10 m/s sinks in a little in one step";
    EXPECT_NEAR(landing.normal.y, 1.0f, 1e-3f) << "from the ground toward the ball";
    EXPECT_GT(landing.relativeVelocity.y, 9.0f) << "a 5.5 m fall, seen from the ball";

    // Moved by code, the ball is put back up at rest, and falls through the same again.
    game.Object("/Ball")->transform().SetPosition({0.0f, 6.0f, 0.0f});
    // Two frames of falling cost far less than 0.1 m. A lower reading would mean that the
    // simulation had put its own older position back over the one set by code.
    game.RunFrames(2);
    EXPECT_GT(game.Object("/Ball")->transform().position().y, 5.9f);
    game.RunSeconds(3.0);
    EXPECT_THAT(ball->heard,
                ElementsAre("enter Gate", "exit Gate", "hit Ground", "enter Gate", "exit Gate", "hit Ground"));
}

TEST(PhysicsContacts, ATriggerSphereAddedOnTheFirstFrameSeesALeaverGo) {
    test::HeadlessGame game(Contacts());
    // An obstacle at half scale: its sphere of 100 local units is 50 m wide in the world.
    GameObject& cone = Make(game, "Cone", {50.0f, 0.5f, 50.0f});
    cone.transform().SetLocalScale(Vec3{0.5f});
    cone.AddComponent<platform::BoxCollider>();
    // The radius of 100 at scale 0.5 gives the 50 m reach. Setting the field after AddComponent
    // works because Start has not run yet.
    cone.AddComponent<ContactProbe>().addTriggerSphere = 100.0f;
    GameObject& car = Make(game, "Car", {52.0f, 0.5f, 50.0f});
    // A kinematic body ignores gravity and goes where its Transform is put, so the distance to the
    // cone is exactly what the test sets.
    car.AddComponent<platform::Rigidbody>().isKinematic = true;
    car.AddComponent<platform::SphereCollider>();
    auto& carProbe = car.AddComponent<ContactProbe>();
    game.RunFrames(3);
    auto* coneProbe = cone.GetComponent<ContactProbe>();
    EXPECT_THAT(coneProbe->heard, ElementsAre("enter Car"));

    // Driven off by its Transform, 1 m a frame: out once its 0.5 m radius is past 50 m.
    const auto driveTo = [&](float distance) {
        while (car.transform().position().x < 50.0f + distance) {
            car.transform().Translate({1.0f, 0.0f, 0.0f});
            game.RunFrames(1);
        }
        // Two more frames give the physics time to take over the last move and report what it
        // changed.
        game.RunFrames(2);
    };
    // At 49 m the near side of the car is at 48.5 m, still inside. At 53 m it is at 52.5 m, past
    // the 50 m edge.
    driveTo(49.0f);
    EXPECT_THAT(coneProbe->heard, ElementsAre("enter Car"));
    driveTo(53.0f);
    EXPECT_THAT(coneProbe->heard, ElementsAre("enter Car", "exit Car"));
    EXPECT_THAT(carProbe.heard, ElementsAre("enter Cone", "exit Cone"));
    // Driving on far outside must not repeat the exit, so the count stays at two.
    driveTo(80.0f);
    EXPECT_EQ(coneProbe->heard.size(), 2u);
}

TEST(PhysicsContacts, AnObjectDestroyedByAHandlerHearsNothingMore) {
    test::HeadlessGame game(Contacts());
    // A coin inside two zones at once: both enters come in the same step.
    std::vector<ContactProbe*> zones;
    // The zones share one place, and the coin is put at their centre, so neither enter can come a
    // step before the other.
    for (const char* name : {"ZoneA", "ZoneB"}) {
        GameObject& zone = Make(game, name, {30.0f, 1.0f, 0.0f});
        zone.AddComponent<platform::BoxCollider>().isTrigger = true;
        zones.push_back(&zone.AddComponent<ContactProbe>());
    }
    GameObject& coin = Make(game, "Coin", {30.0f, 1.0f, 0.0f});
    coin.AddComponent<platform::Rigidbody>().isKinematic = true;
    coin.AddComponent<platform::SphereCollider>();
    auto& coinProbe = coin.AddComponent<ContactProbe>();
    coinProbe.destroyOnEnter = true;
    // The coin's probe dies with the coin, so what it heard is read from this vector, and the Ref
    // tells whether the object still exists.
    std::vector<std::string> coinHeard;
    coinProbe.journal = &coinHeard;
    const platform::Ref<GameObject> watch(&coin);
    game.RunFrames(3);
    EXPECT_FALSE(watch);
    EXPECT_THAT(coinHeard, ::testing::SizeIs(1));
    // Which zone is told first is left open, so the test adds up both lists instead of naming one.
    EXPECT_EQ(zones[0]->heard.size() + zones[1]->heard.size(), 1u) << "the second zone never hears of the coin";
    game.RunFrames(10);
    EXPECT_EQ(zones[0]->heard.size() + zones[1]->heard.size(), 1u) << "and the first hears no exit";
}

TEST(PhysicsBodies, EachColliderHasItsSizeScaleAndAxis) {
    test::HeadlessGame game(Contacts());
    game.RunFrames(2);
    const auto& world = game.engine().subsystem<platform::PhysicsSystem>()->world();
    struct Case {
        const char* shape;
        float x, z;     // where a ray comes down, from the shape's object
        float height;   // of the hit; 0 is the ground beside it
    };
    // The shapes stand in a row at z -20, 10 m apart in x. Pairs of rays close in on an edge: over
    // Box the ray at x 0.9 hits its top at 1, while the one at 1.1 passes it and meets the ground
    // at 0.
    for (const Case& c : {Case{"Box", 0.9f, 1.9f, 1.0f}, Case{"Box", 1.1f, 0.0f, 0.0f},
                          Case{"Sphere", 10.0f, 0.0f, 1.0f}, Case{"AlongX", 21.4f, 0.0f, 1.5f},
                          Case{"AlongX", 20.0f, 0.6f, 0.0f}, Case{"AlongZ", 31.4f, 0.0f, 1.5f},
                          Case{"AlongZ", 30.0f, 0.6f, 0.0f}, Case{"Cone", 40.0f, 0.0f, 2.0f},
                          Case{"Points", 50.0f, 0.0f, 1.5f}}) {
        const auto hit = world.Raycast({c.x, 10.0f, c.z - 20.0f}, {c.x, -1.0f, c.z - 20.0f});
        ASSERT_TRUE(hit) << c.shape;
        // Convex hulls keep Bullet's 4 cm margin around them.
        EXPECT_NEAR(hit->point.y, c.height, 0.05f) << c.shape << " at x " << c.x << ", z " << c.z;
    }
}

TEST(PhysicsBodies, ASceneChangeTakesItsBodiesAlong) {
    test::HeadlessGame game(Contacts());
    game.RunFrames(2);
    const auto& world = game.engine().subsystem<platform::PhysicsSystem>()->world();
    // The result is read without a check, so something must lie under the ray: the box, or the
    // ground once the box is gone. The world reference is kept across the scene change, so both
    // readings ask the same world.
    const auto onTheBox = [&] { return world.Raycast({0.0f, 10.0f, -20.0f}, {0.0f, -1.0f, -20.0f})->point.y; };
    EXPECT_NEAR(onTheBox(), 1.0f, 1e-3f);
    game.engine().LoadScene("TestTrack");
    // Loading is not expected to be finished when LoadScene returns; a few frames run before the
    // scene's name is checked.
    game.RunFrames(3);
    ASSERT_EQ(game.sceneName(), "TestTrack");
    EXPECT_NEAR(onTheBox(), 0.0f, 1e-3f) << "only the new scene's ground is left there";
}

TEST(PhysicsBodies, CollidersAddedAndRemovedAtRunTimeReshapeTheirBody) {
    test::HeadlessGame game(Contacts());
    GameObject& ball = *game.Object("/Ball");
    auto& rigidbody = *ball.GetComponent<platform::Rigidbody>();
    // Set before any frame has run, when the physics has not yet stepped this body; the speed must
    // still be there once it does.
    rigidbody.SetVelocity({2.0f, 0.0f, 0.0f});
    game.RunSeconds(2.0);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
    EXPECT_GT(ball.transform().position().x, 1.0f) << "a velocity given before the first step is kept";

    // Lifted, with a box hung 1 m below its centre, the ball lands on the box.
    ball.transform().SetPositionAndRotation({0.0f, 4.0f, 0.0f}, platform::Quat{1.0f, 0.0f, 0.0f, 0.0f});
    GameObject& foot = game.engine().CreateObject("Foot", &ball.transform());
    foot.transform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    // The child has no Rigidbody of its own, so its box joins the ball's body. The box reaches 0.5
    // m below its centre, which is 1 m below the ball's, so the ball comes to rest at 1.5.
    foot.AddComponent<platform::BoxCollider>();
    game.RunSeconds(2.0);
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 0.02f);
    EXPECT_TRUE(rigidbody.IsSleeping()) << "a box does not roll";

    // Switching the child off takes its box out of the body. The body is asleep at this point and
    // has to wake, or it would hang at 1.5 instead of dropping to 0.5.
    foot.SetActive(false);
    game.RunSeconds(2.0);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);

    game.Object("/Ground")->SetActive(false);
    // One second of free fall is about 4.9 m, from 0.5 down to roughly -4.4, well past the limit
    // of -2.
    game.RunSeconds(1.0);
    EXPECT_LT(ball.transform().position().y, -2.0f) << "nothing holds it up any more";
}

}  // namespace
