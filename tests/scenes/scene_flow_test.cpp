// The boot, the scene transition and the scene loader on the real scene files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include <regex>

#include "core/events.h"
#include "platform/animation/animator.h"
#include "platform/base/application.h"
#include "platform/ui/ui.h"
#include "scenes/scene_loading.h"
#include "scenes/scene_transition.h"
#include "support/test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Game time of the first trace line holding `event`, or -1.
double TraceTime(const std::string& trace, const std::string& event) {
    // A trace line starts with "t=" and the time, so "t=2.5 scene-active Garage" gives 2.5:
    // std::stod stops at the space. The space put before the event keeps it from matching the tail
    // of a longer word. A missing event gives -1, which fails a check such as closing >= 2.0.
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" " + event) != std::string::npos && line.rfind("t=", 0) == 0) return std::stod(line.substr(2));
    return -1.0;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // Moves on by one character after each find, so overlapping matches count too.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Boot, SwitchesToTheGarageAfterTwoSecondsOfGameTimeWithTheTransition) {
    test::HeadlessGame game;
    ASSERT_TRUE(game.booted()) << game.err();
    // Just short of the two seconds. The next 1.01 s take the total to 3, which leaves room for
    // the closing animation before the garage becomes active.
    game.RunSeconds(1.99);
    EXPECT_EQ(game.sceneName(), "Boot");
    game.RunSeconds(1.01);
    EXPECT_EQ(game.sceneName(), "Garage");

    const std::string trace = game.err();
    const double closing = TraceTime(trace, "animator-trigger /SceneTransition SceneClosing");
    const double active = TraceTime(trace, "scene-active Garage");
    EXPECT_GE(closing, 2.0);
    EXPECT_GT(active, closing);
    // The times can be compared exactly, because events of one frame carry the same time.
    EXPECT_EQ(TraceTime(trace, "scene-load-start Garage"), closing) << "the load starts with the closing animation";
    EXPECT_EQ(TraceTime(trace, "scene-activation-allowed Garage"), active);
    EXPECT_GT(TraceTime(trace, "animator-trigger /SceneTransition SceneOpening"), active);
    EXPECT_EQ(Count(trace, "SceneOpening"), 1) << "the boot scene plays no opening animation";
    EXPECT_EQ(Count(game.out(), "[info] ANIMATION IS OVER\n"), 1);
    EXPECT_FALSE(Kelvaro::Scenes::SceneTransition::shouldPlayOpeningAnimation(game.engine()));
    // This key counts the garage loads made through LoadGarage; the switch from the boot scene
    // does not add to it.
    EXPECT_FALSE(game.prefs().HasKey("IsFirstLaunch"));
}

// A window skips drawing the frame at whose end the scene is replaced; this says which one.
TEST(SceneSwitch, IsDueOnlyInTheFrameAtWhoseEndItHappens) {
    test::HeadlessGame game;
    platform::Engine& engine = game.engine();
    EXPECT_FALSE(engine.sceneSwitchDue());
    const auto load = engine.LoadSceneAsync("Garage");
    // While activation is held back the loaded scene waits, however many frames run. Allowing it
    // makes the switch due before the next frame starts, and that frame ends with the new scene
    // active.
    load->SetAllowSceneActivation(false);
    EXPECT_FALSE(engine.sceneSwitchDue()) << "held back";
    game.RunFrames(2);
    EXPECT_EQ(game.sceneName(), "Boot");
    load->SetAllowSceneActivation(true);
    EXPECT_TRUE(engine.sceneSwitchDue());
    game.RunFrames(1);
    EXPECT_EQ(game.sceneName(), "Garage");
    EXPECT_FALSE(engine.sceneSwitchDue());
    engine.LoadScene("Boot");
    EXPECT_TRUE(engine.sceneSwitchDue()) << "at once";
    game.RunFrames(1);
    EXPECT_FALSE(engine.sceneSwitchDue());
}

TEST(Boot, WaitsWhileTheTimeScaleIsZero) {
    // The script's times go on while the game's time stands still, or the line at 5 would never be
    // reached.
    test::HeadlessGame game({.input = "0 timescale 0\n5 timescale 1\n"});
    // 5 s at scale zero and then 1.9 s of game time, just short of the two that the boot waits
    // for. The further second takes it to 2.9, past the closing animation.
    game.RunSeconds(6.9);
    EXPECT_EQ(game.sceneName(), "Boot");
    game.RunSeconds(1.0);
    EXPECT_EQ(game.sceneName(), "Garage");
    const double closing = TraceTime(game.err(), "animator-trigger /SceneTransition SceneClosing");
    EXPECT_NEAR(closing, 2.0, 0.02) << "two game seconds, counted from the lift of the scale";
}

TEST(Boot, TheOpeningAnimationFadesTheGarageIn) {
    test::HeadlessGame game;
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "Garage"; }));
    // Lets the garage's transition start its animation before the alpha is read.
    game.RunFrames(2);
    auto* group = game.Get<platform::CanvasGroup>("/SceneTransition");
    ASSERT_NE(group, nullptr);
    EXPECT_GT(group->alpha, 0.8f) << "the fade starts opaque";
    game.RunSeconds(1.0);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(game.Get<platform::Animator>("/SceneTransition")->currentState(), "Idle");
}

TEST(SceneLoader, LoadLevelsRecordsTheCareerAndSwitchesToTheCity) {
    // The script line names the time, the object, the component and the operation to call.
    test::HeadlessGame game({.scene = "Garage", .input = "0.5 call /Loader SceneLoader LoadLevels\n"});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunSeconds(0.6);
    // At 0.6 s the closing animation is still running, so the mode is already stored while the
    // garage is still the active scene.
    EXPECT_EQ(game.prefs().GetString("CurrentScene"), "Levels") << "stored before the garage is left";
    EXPECT_EQ(game.sceneName(), "Garage");
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "City"; }, 2.0));
    EXPECT_THAT(game.err(), HasSubstr("scene-active City"));
}

TEST(SceneLoader, LoadTrafficReplacesTheStoredMode) {
    // Starts from a stored "Levels", so the check below shows that free drive overwrites the mode.
    // The play button is clicked first, as the free drive button sits in the window of race types.
    test::HeadlessGame game({.scene = "Garage",
                             .setPrefs = {"CurrentScene=text:Levels"},
                             .input = "0.1 click /Canvas/Windows/PlayButton\n"
                                      "0.2 click /Canvas/Windows/TypeOfRaceWindow/Panel/FreeDriveButton\n"});
    game.RunSeconds(0.3);
    EXPECT_EQ(game.prefs().GetString("CurrentScene"), "City");
    EXPECT_TRUE(game.RunUntil([&] { return game.sceneName() == "City"; }, 2.0));
}

TEST(SceneLoader, LoadGarageCountsGarageLoadsAcrossRuns) {
    // At the top of the int range the count stays put instead of overflowing.
    for (const auto& [stored, counted] : {std::pair{4, 5}, std::pair{INT_MAX, INT_MAX}}) {
        // The type is given by its full name here; the other scripts reach the same component as
        // plain SceneLoader.
        test::HeadlessGame game({.scene = "City",
                                 .setPrefs = {"IsFirstLaunch=int:" + std::to_string(stored)},
                                 .input = "0.1 call /Loader Kelvaro::Scenes::SceneLoader LoadGarage\n"});
        game.RunSeconds(0.2);
        EXPECT_EQ(game.prefs().GetInt("IsFirstLaunch"), counted) << "stored before the garage is active";
        EXPECT_EQ(game.sceneName(), "City");
        EXPECT_TRUE(game.RunUntil([&] { return game.sceneName() == "Garage"; }, 2.0));
    }
}

TEST(SceneLoader, StaticChannelsHoldNoListenersOfUnloadedScenes) {
    test::HeadlessGame game({.scene = "Garage"});
    game.RunFrames(2);
    // The channels are static and outlive the scenes, so a loader that did not unsubscribe would
    // still be counted after its scene is gone. The counts taken here are compared again after a
    // round trip through the city.
    const std::size_t garageLevels = SceneEvents::OnLoadLevels.ListenerCount();
    const std::size_t garageHide = Kelvaro::Menu::MenuUIEvents::OnHideMainCamera.ListenerCount();
    EXPECT_EQ(garageLevels, 1u);

    SceneEvents::SendLoadCity();
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "City"; }, 3.0));
    game.RunFrames(2);
    EXPECT_EQ(SceneEvents::OnLoadLevels.ListenerCount(), 1u) << "the city's loader only";
    EXPECT_EQ(Kelvaro::Menu::MenuUIEvents::OnHideMainCamera.ListenerCount(), 1u) << "the city's main camera";

    SceneEvents::SendLoadGarage();
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "Garage"; }, 3.0));
    game.RunFrames(2);
    EXPECT_EQ(SceneEvents::OnLoadLevels.ListenerCount(), garageLevels);
    // The one loader listens on all three channels, so each of them has the same count.
    EXPECT_EQ(SceneEvents::OnLoadGarage.ListenerCount(), garageLevels);
    EXPECT_EQ(SceneEvents::OnLoadCity.ListenerCount(), garageLevels);
    EXPECT_EQ(Kelvaro::Menu::MenuUIEvents::OnHideMainCamera.ListenerCount(), garageHide);
}

TEST(SceneLoader, ARequestBeforeTheLoadersFirstFrameIsNotHeard) {
    test::HeadlessGame game({.scene = "Garage"});
    // No frame has run yet, so the loader does not listen and the request is lost, not queued: a
    // second later neither the scene nor the stored mode has changed.
    SceneEvents::SendLoadLevels();
    game.RunSeconds(1.0);
    EXPECT_EQ(game.sceneName(), "Garage");
    EXPECT_FALSE(game.prefs().HasKey("CurrentScene"));
}

TEST(SceneTransition, OnAnimationOverWithNoSwitchPendingArmsTheNextOpening) {
    // The first call ends an animation with no load waiting behind it. That must leave the scene
    // alone but still set the flag, which the later switch to the city then finds.
    test::HeadlessGame game({.scene = "Garage",
                             .input = "0.1 call /SceneTransition SceneTransition OnAnimationOver\n"
                                      "0.5 call /Loader SceneLoader LoadTraffic\n"});
    game.RunSeconds(0.2);
    EXPECT_THAT(game.out(), HasSubstr("ANIMATION IS OVER"));
    EXPECT_EQ(game.sceneName(), "Garage") << "nothing to activate";
    EXPECT_TRUE(Kelvaro::Scenes::SceneTransition::shouldPlayOpeningAnimation(game.engine()));
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "City"; }, 3.0));
    game.RunFrames(2);
    EXPECT_THAT(game.err(), HasSubstr("SceneOpening"));
}

TEST(SceneTransition, AQuickSwitchPlaysNoOpeningAnimation) {
    test::HeadlessGame game({.scene = "Garage"});
    game.RunFrames(2);
    Kelvaro::Scenes::SceneTransition::SwitchSceneQuickly(game.engine(), Kelvaro::Scenes::SceneEnum::City);
    // Three frames are enough because no closing animation holds the switch back.
    game.RunFrames(3);
    EXPECT_EQ(game.sceneName(), "City");
    EXPECT_THAT(game.err(), Not(HasSubstr("SceneOpening")));
    EXPECT_THAT(game.err(), Not(HasSubstr("SceneClosing")));
}

TEST(SceneTransition, ASwitchCalledWhenNoTransitionHasStartedDoesNothing) {
    test::HeadlessGame game({.scene = "Garage"});
    // Called before the first frame, when the scene's transition has not started yet. The request
    // is dropped, and the 1.5 s show that it does not take effect later either.
    Kelvaro::Scenes::SceneTransition::SwitchScene(game.engine(), Kelvaro::Scenes::SceneEnum::City);
    game.RunSeconds(1.5);
    EXPECT_EQ(game.sceneName(), "Garage");
}

TEST(MenuCamera, HidesItselfOnlyInTheGarage) {
    test::HeadlessGame garage({.scene = "Garage"});
    garage.RunFrames(1);
    EXPECT_FALSE(garage.Object("/Menu Camera")->activeSelf());

    test::HeadlessGame city({.scene = "City"});
    // The city gets an object of the same name made by hand, so the only difference between the
    // two halves is the scene.
    auto& camera = city.engine().CreateObject("Menu Camera");
    camera.AddComponent<MenuCamera>();
    city.RunFrames(1);
    EXPECT_TRUE(camera.activeSelf());
}

TEST(MainCamera, HidesItsObjectWhenTold) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(1);
    EXPECT_TRUE(game.Object("/Main Camera")->activeSelf()) << "nothing sends the channel in play";
    Kelvaro::Menu::MenuUIEvents::SendHideMainCamera();
    // No frame runs between the send and this check: the channel calls its listeners at once.
    EXPECT_FALSE(game.Object("/Main Camera")->activeSelf());
}

TEST(MainCamera, HidesItsObjectWhenABindingSendsThroughTheCameraSwitch) {
    test::HeadlessGame game({.scene = "City", .input = "0.1 call /DrivingControls CameraSwitch SendHideMainCamera\n"});
    // One frame is 1/60 s, well before the script's call at 0.1, so the camera must still be on
    // here.
    game.RunFrames(1);
    ASSERT_TRUE(game.Object("/Main Camera")->activeSelf());
    game.RunSeconds(0.2);
    EXPECT_FALSE(game.Object("/Main Camera")->activeSelf());
}

TEST(LevelLoader, ActivatesTheStoredLevelClampedToTheList) {
    struct Case {
        std::vector<std::string> prefs;
        std::size_t active;
    };
    // The list has ten levels: 10 and 12 both come down to the last index, 9, while -2 goes up to
    // 0, as does having nothing stored.
    const Case cases[] = {{{}, 0}, {{"LevelID=int:3"}, 3}, {{"LevelID=int:10"}, 9}, {{"LevelID=int:12"}, 9},
                          {{"LevelID=int:-2"}, 0}};
    for (const Case& c : cases) {
        test::HeadlessGame game({.scene = "Garage", .setPrefs = c.prefs});
        auto& holder = game.engine().CreateObject("Levels");
        std::vector<platform::GameObject*> levels;
        for (int i = 0; i < 10; ++i) levels.push_back(&game.engine().CreateObject("Level" + std::to_string(i), &holder.transform()));
        auto& loader = holder.AddComponent<LevelLoader>();
        // The order in this list, and not the objects' names, decides which level an id stands
        // for.
        for (auto* l : levels) loader.Levels.emplace_back(l);
        game.RunFrames(1);
        // Checks every level, so the nine that were not chosen must be off as well.
        for (std::size_t i = 0; i < levels.size(); ++i)
            EXPECT_EQ(levels[i]->activeSelf(), i == c.active) << "level " << i << " with " << ::testing::PrintToString(c.prefs);
    }
}

TEST(LoadSceneButton, LoadsItsSceneAtOnceOrReportsAnUnknownName) {
    test::HeadlessGame game({.scene = "Garage"});
    auto& object = game.engine().CreateObject("Button");
    auto& button = object.AddComponent<LoadSceneButton>();
    // The button keeps its default scene name, Scene2, which is not in the build list. Load must
    // then log a warning and leave the scene as it is.
    button.Load();
    game.RunFrames(1);
    EXPECT_THAT(game.out(), HasSubstr("[warning] Scene 'Scene2' is not in the build list"));
    EXPECT_EQ(game.sceneName(), "Garage");
}

TEST(MainMenu, ShowsTheLoadingIndicatorThenLoadsAndExitQuits) {
    test::HeadlessGame game({.scene = "Garage"});
    auto& loading = game.engine().CreateObject("Loading");
    loading.SetActive(false);
    auto& menu = game.engine().CreateObject("Menu").AddComponent<MainMenu>();
    menu.Loading = &loading;
    menu.LoadLevel("City");
    // Read before the next frame, which replaces the garage and the objects made in it.
    EXPECT_TRUE(loading.activeSelf());
    game.RunFrames(1);
    EXPECT_EQ(game.sceneName(), "City");
    // The first menu belonged to the garage, so a new one is made in the city to try Exit.
    auto& again = game.engine().CreateObject("Menu").AddComponent<MainMenu>();
    again.Exit();
    // Exit only records a request on the application, which is why the test can go on after it.
    EXPECT_TRUE(game.engine().app().quitRequested());
}

}  // namespace
