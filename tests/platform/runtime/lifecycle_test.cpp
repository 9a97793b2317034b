// Scene objects, their hierarchy and the order of lifecycle steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/runtime/scene.h"
#include "platform/runtime/templates.h"
#include "probe.h"
#include "support/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::Probe;

namespace {

// Clears the journal while the argument for HeadlessGame is still being built, so the steps
// recorded during boot land in an empty list. The journal is static and outlives each game;
// without the clear, a test would also see the steps of the tests before it.
test::GameSetup ProbeScene() {
    Probe::Journal().clear();
    return {.assets = test::FixturesDir() / "runtime", .registerExtra = Probe::Register};
}

TEST(Lifecycle, CreationOfEveryActiveObjectComesBeforeAnyFirstFrame) {
    test::HeadlessGame game(ProbeScene());
    ASSERT_TRUE(game.booted()) << game.err();
    // Boot alone has produced these entries; no frame has run yet. Each object gets Awake and then
    // OnEnable before its child does. B is a disabled component on an active object: it is
    // awakened but not enabled. B2 is the second probe on the same object.
    EXPECT_THAT(Probe::Journal(), ElementsAre("A.Awake", "A.OnEnable", "A1.Awake", "A1.OnEnable", "B.Awake",
                                              "B2.Awake", "B2.OnEnable"))
        << "inactive objects and disabled components wait";
    Probe::Journal().clear();
    game.RunFrames(1);
    // The frame runs in passes over all objects: every Start, then every Update, then every
    // LateUpdate. B is missing because it is still disabled.
    EXPECT_THAT(Probe::Journal(), ElementsAre("A.Start", "A1.Start", "B2.Start", "A.Update", "A1.Update", "B2.Update",
                                              "A.LateUpdate", "A1.LateUpdate", "B2.LateUpdate"));
}

TEST(Lifecycle, AnInactiveObjectIsCreatedWhenFirstActivated) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(1);
    Probe::Journal().clear();
    game.Object("/A/Hidden")->SetActive(true);
    // Both steps run inside SetActive, before it returns. Start is left to the next frame.
    EXPECT_THAT(Probe::Journal(), ElementsAre("Hidden.Awake", "Hidden.OnEnable"));
    game.RunFrames(1);
    // Activation left two entries, so index 2 is the first thing the next frame records. The other
    // probes add nothing there, as a probe notes only its first Update and LateUpdate.
    EXPECT_EQ(Probe::Journal()[2], "Hidden.Start");

    Probe::Journal().clear();
    game.Object("/A")->SetActive(false);
    // Switching off the parent reaches every active descendant, parent first. Destruction goes the
    // other way, children first.
    EXPECT_THAT(Probe::Journal(), ElementsAre("A.OnDisable", "A1.OnDisable", "Hidden.OnDisable"));
    EXPECT_FALSE(game.Object("/A/A1")->activeInHierarchy());
    // A1's own flag is untouched by its parent, which is why reactivating /A brings it back
    // without a call on A1 itself.
    EXPECT_TRUE(game.Object("/A/A1")->activeSelf());
    Probe::Journal().clear();
    game.Object("/A")->SetActive(true);
    EXPECT_THAT(Probe::Journal(), ElementsAre("A.OnEnable", "A1.OnEnable", "Hidden.OnEnable")) << "no second creation";
}

TEST(Lifecycle, ADisabledComponentStartsWhenEnabled) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(2);
    Probe::Journal().clear();
    // Index 0 is the disabled probe labelled B, index 1 is B2. Both were awakened at boot, so
    // enabling B adds no second Awake. A, A1 and B2 are past their first frame and stay silent,
    // which leaves only B's steps in the journal.
    auto probes = game.Object("/B")->GetComponents<Probe>();
    probes[0]->SetEnabled(true);
    game.RunFrames(1);
    EXPECT_THAT(Probe::Journal(), ElementsAre("B.OnEnable", "B.Start", "B.Update", "B.LateUpdate"));
}

TEST(Lifecycle, DestroyingWaitsForTheEndOfTheFrameAndEmptiesReferences) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(1);
    // This probe sits on /B, outside the tree being destroyed, so the pointer can still be used
    // afterwards to see that its reference to A1 has emptied.
    auto* b2 = game.Object("/B")->GetComponents<Probe>()[1];
    ASSERT_TRUE(b2->target);
    EXPECT_EQ(b2->target->name(), "A1") << "references are resolved by path";
    platform::Ref<platform::GameObject> a(game.Object("/A"));
    Probe::Journal().clear();
    // Destroy only schedules the removal: the reference still holds after the call, and the
    // objects go when the next frame ends.
    game.engine().Destroy(*game.Object("/A"));
    EXPECT_TRUE(a) << "still there until the end of the frame";
    game.RunFrames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b2->target);
    EXPECT_EQ(game.Object("/A"), nullptr);
    EXPECT_THAT(Probe::Journal(), ElementsAre("A1.OnDisable", "A1.OnDestroy", "A.OnDisable", "A.OnDestroy"))
        << "children first; the never-created object gets no destroyed step";
}

TEST(Lifecycle, ADisabledStepDuringDestructionWakesNothingThatIsGoing) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(1);
    // Switches another object on from within its own OnDisable, that is, in the middle of the
    // destruction of the tree both belong to.
    struct Revealer : platform::Component {
        platform::GameObject* other = nullptr;
        void OnDisable() override { other->SetActive(true); }
    };
    // Hidden has not been activated so far, so its Awake is still due. A SetActive that took
    // effect during destruction would run it and leave Hidden.Awake in the journal.
    platform::GameObject& hidden = *game.Object("/A/Hidden");
    auto& revealer = game.Object("/A/A1")->AddComponent<Revealer>();
    revealer.other = &hidden;
    Probe::Journal().clear();
    game.engine().Destroy(*game.Object("/A"));
    game.RunFrames(1);
    EXPECT_THAT(Probe::Journal(), ::testing::Not(::testing::Contains("Hidden.Awake")));
    EXPECT_EQ(game.Object("/A"), nullptr);
}

TEST(Lifecycle, FindsObjectsByNameTagAndComponent) {
    test::HeadlessGame game(ProbeScene());
    platform::Scene& scene = game.scene();
    EXPECT_EQ(scene.Find("A1"), game.Object("/A/A1"));
    EXPECT_EQ(scene.Find("Hidden"), nullptr) << "inactive objects are not found by name";
    EXPECT_EQ(scene.FindByPath("/A/Hidden")->name(), "Hidden");
    EXPECT_EQ(scene.FindWithTag("Player"), game.Object("/B"));
    // The four are A, A1, B and B2: a disabled component counts as long as its object is active.
    // Passing true adds the one on the inactive Hidden, making five.
    EXPECT_EQ(scene.FindObjectsOfType<Probe>().size(), 4u);
    EXPECT_EQ(scene.FindObjectsOfType<Probe>(true).size(), 5u);
    // The search begins with the object itself: A and A1 make two, Hidden the third.
    // GetComponentInParent likewise looks at its own object first, so A1 finds its own probe and
    // not A's.
    EXPECT_EQ(game.Object("/A")->GetComponentsInChildren<Probe>().size(), 2u);
    EXPECT_EQ(game.Object("/A")->GetComponentsInChildren<Probe>(true).size(), 3u);
    EXPECT_EQ(game.Object("/A/A1")->GetComponentInParent<Probe>()->label, "A1");
    // Child indices count inactive objects too.
    EXPECT_EQ(&game.Object("/A")->transform().GetChild(1), &game.Object("/A/Hidden")->transform());
}

TEST(Lifecycle, TemplatesInstantiateLiveUnderAParentOrAtAPose) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(1);
    std::vector<std::string> errors;
    const platform::TemplateRef crate = game.engine().templates().Get("Crate", errors);
    ASSERT_TRUE(crate) << ::testing::PrintToString(errors);
    Probe::Journal().clear();
    // The new objects are awakened and enabled before Instantiate returns, in the same
    // parent-first order as at boot.
    auto& placed = game.engine().Instantiate(*crate, {5, 0, 0}, platform::QuatFromEuler({0, 90, 0}));
    EXPECT_THAT(Probe::Journal(), ElementsAre("Crate.Awake", "Crate.OnEnable", "Lid.Awake", "Lid.OnEnable"));
    EXPECT_EQ(placed.tag(), "Obstacle");
    EXPECT_EQ(placed.GetComponent<Probe>()->target->name(), "Lid") << "template paths are the template's own";
    // The lid sits straight above the crate. A quarter turn about Y leaves such an offset alone,
    // so its x is the crate's 5 and its height stays 1.
    const platform::Vec3 lid = placed.transform().GetChild(0).position();
    EXPECT_NEAR(lid.x, 5.0f, 1e-5f);
    EXPECT_NEAR(lid.y, 1.0f, 1e-5f);

    auto& child = game.engine().Instantiate(*crate, &game.Object("/B")->transform());
    EXPECT_EQ(child.Path(), "/B/Crate");
    // An instance placed under a parent follows that parent's active state like any child from the
    // scene file.
    game.Object("/B")->SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
}

TEST(Transform, WorldAndLocalPosesFollowTheHierarchy) {
    test::HeadlessGame game(ProbeScene());
    platform::Transform& parent = game.Object("/A")->transform();
    platform::Transform& child = game.Object("/A/A1")->transform();
    parent.SetPosition({1, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // Scale applies first, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the
    // turn makes it (2, 0, 0), and the parent's position brings it to (3, 0, 0).
    const platform::Vec3 p = child.position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5f) << "a quarter turn right sends forward to +X";
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(child.forward().x, 1.0f, 1e-5f);

    child.SetParent(nullptr);
    EXPECT_NEAR(child.position().x, 3.0f, 1e-5f) << "re-parenting keeps the world pose";
    // Without the parent, the child's own scale has to take over the parent's factor of 2 to keep
    // its world size.
    EXPECT_NEAR(child.localScale().x, 2.0f, 1e-5f);

    // From (3, 0, 0) the target lies straight along +Z. Rotating by -90 then turns forward to -X,
    // and Translate moves along the object's own axes, so 2 forward takes x from 3 to 1.
    child.LookAt({3, 0, 5});
    EXPECT_NEAR(child.forward().z, 1.0f, 1e-5f);
    child.Rotate({0, -90, 0});
    EXPECT_NEAR(child.forward().x, -1.0f, 1e-5f);
    child.Translate({0, 0, 2});
    EXPECT_NEAR(child.position().x, 1.0f, 1e-5f);
    // The angles must come back as they went in: 200 is not turned into -160.
    const platform::Vec3 euler = platform::EulerFromQuat(platform::QuatFromEuler({30, 200, 10}));
    EXPECT_NEAR(euler.x, 30.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 200.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 10.0f, 1e-3f);
}

TEST(Lifecycle, AnimationEventsAndBoundCallsReachOperations) {
    test::HeadlessGame game(ProbeScene());
    game.RunFrames(1);
    Probe::Journal().clear();
    const platform::TypeInfo* type = game.engine().registry().Find("Probe");
    ASSERT_NE(type, nullptr);
    // The operation is looked up by the name given in Probe::Reflect and called on a component
    // with a plain integer argument, so 7 arrives in Poke and is noted as Poke7.
    type->FindOperation("Poke")->invoke(*game.Object("/A")->GetComponent<Probe>(), 7);
    EXPECT_THAT(Probe::Journal(), ElementsAre("A.Poke7"));
}

}  // namespace
