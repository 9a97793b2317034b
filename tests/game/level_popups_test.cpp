// How a career level ends on the real city: the failure window's reason, the finish window's
// earnings, the leave dialog, the flip button and the car's camera views.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/chase_camera.h"
#include "game/level_popups.h"
#include "game/game.h"
#include "core/wallet.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

// Matched with exact equality, on a row's caption and on the row's own image, so a window that
// used a slightly different red would fail.
const platform::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
// Absolute scene paths. The tests build row paths by appending to these, so "/Canvas/LevelFailed"
// plus "/Panel/Time/Value" is the label that holds the time.
const std::string kFailed = "/Canvas/LevelFailed";
const std::string kFinished = "/Canvas/LevelFinished";

// A headless run of the driving scene, booted with the stored preferences a test wants and
// advanced until the car and level exist. Tests and table cases make their own, so no balance,
// level or camera choice carries over. The accessors look their object up on each call instead of
// keeping it, so after RETRY level() answers for the level being played then.
struct City {
    explicit City(std::vector<std::string> prefs = {"CurrentScene=text:Levels", "LevelID=int:0"})
        : game({.scene = "City", .setPrefs = WithHintSeen(std::move(prefs))}) {
        // The car is spawned during the first frame. Without this frame car() would have nothing
        // to find.
        game.RunFrames(1);
    }
    // The first level's controls hint would hold the car: these tests start with it read.
    static std::vector<std::string> WithHintSeen(std::vector<std::string> prefs) {
        // The list was taken by value, so a case table that passes its prefs keeps them unchanged
        // and can still print them.
        prefs.push_back("ControlsHintSeen=int:1");
        return prefs;
    }
    // This and the accessors below dereference the lookup without a check. Call them only for
    // objects known to exist at that moment.
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    ParkingLogic& level() { return *Kelvaro::Game::PlayedLevel(game.scene()); }
    platform::Text& text(const std::string& path) { return *game.Get<platform::Text>(path); }
    platform::Input& input() { return *game.engine().subsystem<platform::Input>(); }
    // Looks at the whole chain of parents: a row that is active itself still counts as hidden
    // while its window is off.
    bool shown(const std::string& path) { return game.Object(path)->activeInHierarchy(); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test carries on with its next line.
    void press(const std::string& path) { ASSERT_TRUE(game.Get<platform::Button>(path)->Press()) << path; }
    // Runs the game until the level has any outcome, for at most 400 seconds. True covers a loss
    // as well as a win, so callers check result() next. False means the level was still being
    // played at the cap.
    bool finished() {
        return game.RunUntil([&] { return level().result() != LevelResult::Playing; }, 400.0);
    }
    test::HeadlessGame game;
};

// No driving here: the touch label is set by hand and the window is switched on, which isolates
// how the window picks its reason. Below three touches it blames the time, from three on the
// touches.
TEST(FailedLevelStats, TheTouchLabelDecidesWhichReasonTurnsRed) {
    struct Case {
        std::vector<std::string> prefs;
        std::string touches;
        std::string time;
        bool timeRed;
        bool warns;
    };
    // The keys end in the level index, here 0. The 42.9 seconds must show as 0:42, so the fraction
    // is dropped, not rounded.
    const std::vector<std::string> lost42 = {"CurrentScene=text:Levels", "LevelID=int:0", "Minutes0=float:0", "Seconds0=float:42.9"};
    // "00:00" is what a loss on time shows, even with 0:42 stored. A loss on touches shows the
    // stored time without padding: 1 minute and 5.8 seconds give "1:5", and no stored time gives
    // "0:0". A label that is no number counts as a loss on time and logs a warning.
    const Case cases[] = {
        {lost42, "2", "00:00", true, false},
        {lost42, "3", "0:42", false, false},
        {{"CurrentScene=text:Levels", "LevelID=int:2", "Minutes2=float:1", "Seconds2=float:5.8"}, "4", "1:5", false, false},
        {{"CurrentScene=text:Levels", "LevelID=int:0"}, "3", "0:0", false, false},
        {lost42, "lots", "00:00", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touches + " touches, " + ::testing::PrintToString(c.prefs));
        City city(c.prefs);
        // Read before the window comes up, while the caption still has its scene colour, to prove
        // later that a loss on time leaves it alone.
        const platform::Color captionColour = city.text(kFailed + "/Panel/Touches/Caption").color;
        // Has to come before SetActive: the window decides on its reason from this label as it
        // comes up.
        city.text(kFailed + "/Panel/Touches/Value").text = c.touches;
        city.game.Object(kFailed)->SetActive(true);
        city.game.RunFrames(1);
        EXPECT_EQ(city.text(kFailed + "/Panel/Time/Value").text, c.time);
        // A row is red only when its caption and its background image both are.
        const auto red = [&](const std::string& row) {
            return city.text(kFailed + "/Panel/" + row + "/Caption").color == kRed &&
                   city.game.Get<platform::Image>(kFailed + "/Panel/" + row)->color == kRed;
        };
        EXPECT_EQ(red("Time"), c.timeRed);
        // Exactly one of the two rows is marked in every case.
        EXPECT_EQ(red("Touches"), !c.timeRed);
        if (c.timeRed) {
            EXPECT_EQ(city.text(kFailed + "/Panel/Touches/Caption").color, captionColour);
        }
        // Compares both ways: "lots" must log the warning, and the numeric labels must not.
        EXPECT_EQ(city.game.out().find("[warning] /Canvas/LevelFailed: the touch label reads") != std::string::npos, c.warns);
    }
}

// No input is given, so the level's own time limit ends it, well inside the 400 seconds finished()
// allows.
TEST(LevelOutcome, StandingStillLosesOnTimeAndTheWindowSaysSo) {
    City city;
    ASSERT_TRUE(city.finished());
    EXPECT_EQ(city.level().result(), LevelResult::OutOfTime);
    EXPECT_TRUE(city.shown(kFailed));
    EXPECT_FALSE(city.shown(kFinished));
    // The window is already visible when the level ends. One more frame lets it fill in its texts
    // and colours before they are read.
    city.game.RunFrames(1);
    EXPECT_EQ(city.text(kFailed + "/Panel/Reason").text, "Out of time");
    EXPECT_EQ(city.text(kFailed + "/Panel/Time/Value").text, "00:00");
    EXPECT_EQ(city.text(kFailed + "/Panel/Time/Caption").color, kRed);
    EXPECT_EQ(city.car().enginePower, 0.0f) << "the engine is cut";
}

// Drives into the level's first obstacle again and again, backing off between runs.
TEST(LevelOutcome, RammingAnObstacleLosesOnTouchesAndTheWindowShowsTheStoredTime) {
    // The stored 42.9 seconds are there to be shown: a loss on touches displays them as 0:42,
    // while a loss on time would display 00:00.
    City city({"CurrentScene=text:Levels", "LevelID=int:0", "Minutes0=float:0", "Seconds0=float:42.9"});
    // A knocked prop is shoved aside and lets the car by: each run rams the next one, nearest the
    // spawn point first, so that nothing else stands in the way.
    auto obstacles = city.game.scene().FindGameObjectsWithTag("Obstacle");
    // The third touch loses the level and each run rams a different obstacle, so fewer than three
    // could not end it.
    ASSERT_GE(obstacles.size(), 3u);
    // A copy of the spawn position, taken before the car is moved. The sort and the approach
    // directions must keep measuring from here while the car is set down elsewhere.
    const platform::Vec3 from = city.car().transform().position();
    std::sort(obstacles.begin(), obstacles.end(), [&](const auto* a, const auto* b) {
        return glm::length(a->transform().position() - from) < glm::length(b->transform().position() - from);
    });
    // Stops at the first outcome, so no further run disturbs the lost level. If the obstacles ran
    // out first, the result would still be Playing and the check below would fail.
    for (std::size_t run = 0; run < obstacles.size() && city.level().result() == LevelResult::Playing; ++run) {
        // Set the car down a few metres short of the obstacle, facing it, and drive into it.
        const platform::Vec3 target = obstacles[run]->transform().position();
        // The direction from the spawn point to the obstacle, so the car comes at it from the side
        // it would meet on leaving the start.
        platform::Vec3 side = target - from;
        // Flattened before it is normalised, so the run-up is a full 5 metres along the ground and
        // the car is set down level. A side of (3, 1, 4) becomes (3, 0, 4), then (0.6, 0, 0.8),
        // and the start lies (3, 0, 4) short of the target.
        side.y = 0.0f;
        const platform::Vec3 start = target - glm::normalize(side) * 5.0f;
        // Set slightly above the obstacle's height, so the car settles onto its wheels instead of
        // starting inside the ground.
        city.car().transform().SetPositionAndRotation({start.x, target.y + 0.3f, start.z},
                                                       platform::LookRotation(glm::normalize(side)));
        city.input().ForceAxis("Vertical", 1.0f);
        city.game.RunSeconds(2.0);
        // An empty value lifts the override, where 0.0f would go on forcing the axis to zero.
        city.input().ForceAxis("Vertical", std::nullopt);
        city.game.RunSeconds(1.2);  // past the touch cooldown
    }
    EXPECT_EQ(city.level().result(), LevelResult::TooManyTouches);
    EXPECT_TRUE(city.shown(kFailed));
    city.game.RunFrames(1);
    EXPECT_EQ(city.text(kFailed + "/Panel/Reason").text, "Too many touches");
    EXPECT_EQ(city.text(kFailed + "/Panel/Touches/Value").text, "3");
    EXPECT_EQ(city.text(kFailed + "/Panel/Time/Value").text, "0:42");
    EXPECT_EQ(city.text(kFailed + "/Panel/Touches/Caption").color, kRed);
}

// Straight into the first level's bay, stopping on the handbrake.
void ParkLevelOne(City& city) {
    // Positions in the bay's own space make the stopping point independent of where the bay lies
    // in the city or which way it faces.
    const platform::Transform& bay = city.level().bay->transform();
    city.input().ForceAxis("Vertical", 1.0f);
    // The car approaches from negative z, with the bay's middle at 0. At z = -20 it keeps
    // accelerating, and once past -9 the remaining distance is left for braking.
    ASSERT_TRUE(city.game.RunUntil([&] { return bay.InverseTransformPoint(city.car().transform().position()).z > -9.0f; }));
    city.input().ForceAxis("Vertical", 0.0f);
    // The key is not released here, so the car stays braked in the bay while the caller checks the
    // window.
    city.input().SetKey("space", true);
    ASSERT_TRUE(city.finished());
    // finished() is also true for a loss, so the win is checked separately.
    ASSERT_EQ(city.level().result(), LevelResult::Won);
    // The bay's finish volume opens the window at the next physics step.
    ASSERT_TRUE(city.game.RunUntil([&] { return city.shown(kFinished); }, 0.5));
}

// Parks for real twice, once on a first win and once with the level already stored as completed,
// and compares the window's rows with the balance in the preferences.
TEST(LevelOutcome, AWinShowsItsStarsTimeAndTouchesAndPaysLessOnAReplay) {
    struct Case {
        std::vector<std::string> prefs;
        int paid;
        std::string best;
    };
    // Both cases start from 100 dollars, so the balance ends at 4100 after a first win and at 900
    // after a replay. Completed0 is what marks level 0 as won before.
    const Case cases[] = {
        {{"CurrentScene=text:Levels", "LevelID=int:0", "Dollars=int:100"}, 4000, "3 stars"},
        {{"CurrentScene=text:Levels", "LevelID=int:0", "Dollars=int:100", "Completed0=int:1", "Star0=int:3"}, 800, "3 stars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        City city(c.prefs);
        ParkLevelOne(city);
        ASSERT_EQ(city.level().stars(), 3);
        EXPECT_TRUE(city.shown(kFinished));
        EXPECT_EQ(city.game.prefs().GetInt("Dollars"), 100 + c.paid);
        std::string earned = "+";  // built in steps: gcc 12 warns falsely (-Wrestrict) on "+" + string
        earned += Kelvaro::Menu::FormatDollars(c.paid);
        EXPECT_EQ(city.text(kFinished + "/Panel/Earned/Value").text, earned);
        EXPECT_EQ(city.text(kFinished + "/Panel/StarsText").text, "3 stars of 3");
        EXPECT_EQ(city.text(kFinished + "/Panel/StarsLost").text, "A clean park in good time");
        EXPECT_EQ(city.text(kFinished + "/Panel/Best/Value").text, c.best);
        EXPECT_EQ(city.text(kFinished + "/Panel/Touches/Value").text, "0 / 3");
        // The length of the drive is not fixed by the test, so the expected text is made from the
        // level's own elapsed time.
        EXPECT_EQ(city.text(kFinished + "/Panel/Time/Value").text, Kelvaro::Game::FormatClock(city.level().elapsed()));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(city.game.Get<platform::Image>(kFinished + "/Panel/Stars/Star" + std::to_string(i))->sprite, "shape:star size:64");
        // The car still stands in the bay during this second, so a payment repeated while it stays
        // there would show up in the balance.
        city.game.RunSeconds(1.0);
        EXPECT_EQ(city.game.prefs().GetInt("Dollars"), 100 + c.paid) << "paid once";
    }
}

// What the finish window says cost a win its stars.
TEST(LevelOutcome, TheFinishWindowSaysWhatCostTheMissingStars) {
    struct Case {
        int touches;
        float elapsed;  // of a 60-second limit
        const char* text;
    };
    // Each touch costs a star, and parking after two thirds of the limit costs one more. With 60
    // seconds, 40 is still in time and 41 is late. Both reasons are listed on separate lines even
    // when together they exceed the two stars that separate three from one.
    const Case cases[] = {
        {0, 40.0f, "A clean park in good time"},  // a third left is still in time
        {1, 10.0f, "1 touch: -1 star"},
        {0, 41.0f, "Parked late (0:41 of 1:00): -1 star"},
        {2, 50.0f, "2 touches: -2 stars\nParked late (0:50 of 1:00): -1 star"},
    };
    // Calls the text function directly, so the boundary at 40 seconds is tested exactly, without a
    // drive.
    for (const Case& c : cases) EXPECT_EQ(Kelvaro::Game::StarsLost(c.touches, c.elapsed, 60.0f), c.text);
}

// RETRY on the finish window plays the same level again, for more stars.
TEST(LevelOutcome, RetryOnTheFinishWindowPlaysTheSameLevelAgain) {
    City city;
    ParkLevelOne(city);
    city.press(kFinished + "/Panel/RetryButton");
    // The replay does not start within the press itself, so the test polls for up to five seconds
    // before looking at the new state.
    ASSERT_TRUE(city.game.RunUntil([&] { return city.game.engine().time().time() > 1.0 && !city.shown(kFinished); }, 5.0));
    // Level 0 is a real value, so the default of -1 keeps a missing key from passing as the first
    // level.
    EXPECT_EQ(city.game.prefs().GetInt("LevelID", -1), 0);
    EXPECT_TRUE(city.game.Object("/Career/Level1")->activeSelf());
    EXPECT_EQ(city.level().result(), LevelResult::Playing);
}

// Follows the dialog through one life: hidden, opened, cancelled, opened again and confirmed.
// Reopening after CANCEL proves that the cancel left the button usable.
TEST(LeaveDialog, ThePauseButtonShowsItOnceCancelHidesItAndLeaveGoesToTheGarage) {
    City city;
    const std::string dialog = "/Canvas/LeaveDialog";
    EXPECT_FALSE(city.shown(dialog)) << "hidden from the first frame on";
    // Pressed twice without a frame in between. If the button toggled the dialog, the second press
    // would hide it again.
    city.press("/DrivingControls/PauseButton");
    city.press("/DrivingControls/PauseButton");
    city.game.RunFrames(1);
    EXPECT_TRUE(city.shown(dialog));
    city.press(dialog + "/Panel/CancelButton");
    city.game.RunFrames(1);
    EXPECT_FALSE(city.shown(dialog));
    const double clock = city.level().elapsed();
    EXPECT_GT(clock, 0.0) << "the clock keeps running";

    city.press("/DrivingControls/PauseButton");
    city.game.RunFrames(1);
    city.press(dialog + "/Panel/LeaveButton");
    // Leaving takes some frames, so the scene name is polled instead of read right after the
    // press.
    ASSERT_TRUE(city.game.RunUntil([&] { return city.game.sceneName() == "Garage"; }, 10.0));
}

TEST(CarFlip, SetsACarOnItsRoofUprightButNotOneOnItsSide) {
    struct Case {
        platform::Vec3 euler;
        bool flips;
    };
    // The button flips a car tipped past its side; one lying on it stays.
    const Case cases[] = {{{0, 90, 180}, true}, {{0, 0, 90}, false}, {{0, 0, 100}, true}, {{0, 0, 60}, false}};
    // With no pitch, the height of the car's up vector is the cosine of its roll: 0.5 at 60
    // degrees, 0 at 90, about -0.17 at 100 and -1 at 180. Only the cars below zero are to be
    // turned. The first case is also yawed by 90 degrees, so facing forward afterwards shows that
    // the heading was reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.euler.z));
        City city;
        platform::Transform& car = city.car().transform();
        // Raised by two units so that the turned body does not overlap the ground, and remembered
        // to show that the flip keeps the position.
        const platform::Vec3 at = car.position() + platform::Vec3(0, 2, 0);
        car.SetPositionAndRotation(at, platform::QuatFromEuler(c.euler));
        // No frame runs between the press and the checks, so gravity cannot move the car and the
        // tight position tolerance holds.
        city.press("/DrivingControls/FlipButton");
        EXPECT_EQ(car.up().y > 0.999f, c.flips);
        if (c.flips) {
            EXPECT_GT(glm::dot(car.forward(), platform::Vec3(0, 0, 1)), 0.999f) << "facing the world's forward";
            EXPECT_LT(glm::distance(car.position(), at), 1e-4f) << "where it was";
        }
    }
}

// C and the gamepad's Y step through the car's views; one camera draws at a time.
TEST(CarCameras, TheCameraKeyStepsThroughTheCarsViewsOneAtATime) {
    City city;
    city.game.RunSeconds(0.2);
    // Lists the cameras the scene search returns. The views that are switched off do not appear in
    // it, so a single entry means that one camera draws.
    const auto activeCameras = [&] {
        std::vector<std::string> names;
        for (platform::Camera* camera : city.game.scene().FindObjectsOfType<platform::Camera>())
            names.push_back(camera->gameObject().Path());
        return names;
    };
    const std::string car = city.car().gameObject().Path();
    EXPECT_EQ(activeCameras(), std::vector<std::string>{"/Main Camera"}) << "the scene's chase camera is the first view";
    // The order of the steps after the chase camera. The fourth step wraps round to "/Main
    // Camera".
    const std::vector<std::string> views = {car + "/Cameras/Far", car + "/Cameras/Bonnet", car + "/Cameras/Top", "/Main Camera"};
    for (std::size_t i = 0; i < views.size(); ++i) {
        // Even steps use the keyboard and odd ones the gamepad, so both must move the same cycle:
        // c gives Far, y Bonnet, c Top and y the chase camera.
        city.input().SetKey(i % 2 ? "gamepad y" : "c", true);
        city.game.RunFrames(1);
        // Released after a single frame, so that one press is one step and the next press counts
        // as a new one.
        city.input().SetKey(i % 2 ? "gamepad y" : "c", false);
        city.game.RunSeconds(0.3);
        EXPECT_EQ(activeCameras(), std::vector<std::string>{views[i]});
        // The active camera must also be the one Camera::main hands out, compared by address and
        // not by name.
        EXPECT_EQ(&platform::Camera::main(city.game.scene())->gameObject(), city.game.Object(views[i]));
    }
}

// The camera button's views and the car's views share the screen: whichever was chosen last is
// the one camera drawing.
TEST(CarCameras, TheCameraButtonAndTheCameraKeyNeverDrawTwoViewsAtOnce) {
    City city;
    city.game.RunSeconds(0.2);
    const auto activeCameras = [&] { return city.game.scene().FindObjectsOfType<platform::Camera>().size(); };
    const auto key = [&] {
        city.input().SetKey("c", true);
        city.game.RunFrames(1);
        city.input().SetKey("c", false);
        city.game.RunFrames(2);
    };
    const std::string car = city.car().gameObject().Path();
    key();
    EXPECT_EQ(&platform::Camera::main(city.game.scene())->gameObject(), city.game.Object(car + "/Cameras/Far"));
    city.press("/DrivingControls/CameraButton");
    city.game.RunFrames(2);
    EXPECT_EQ(activeCameras(), 1u);
    EXPECT_EQ(&platform::Camera::main(city.game.scene())->gameObject(), city.game.Object("/DrivingControls/Views/Far Camera"));
    // The key goes on from where the car's own cycle stood: Far came before the camera button, so
    // Bonnet follows, not Far again.
    key();
    EXPECT_EQ(activeCameras(), 1u);
    EXPECT_EQ(&platform::Camera::main(city.game.scene())->gameObject(), city.game.Object(car + "/Cameras/Bonnet"));
}


// Every hazard of the city fails a career level for its own reason; the time and touch rows,
// which would name another one, stay hidden.
TEST(DeathZones, EachHazardFailsTheCareerLevelForItsOwnReason) {
    // A lost level stays lost, so each hazard gets a fresh game.
    for (const char* hazard : {"/Hazards/Harbour", "/Hazards/RoadWorksPit", "/Hazards/EdgeSouth", "/Hazards/EdgeEast",
                               "/Hazards/EdgeWest", "/Hazards/Abyss"}) {
        SCOPED_TRACE(hazard);
        City city;
        ASSERT_NE(city.game.Object(hazard), nullptr);
        EXPECT_TRUE(city.game.Object(hazard)->CompareTag("DeathZone"));
        // Puts the car just above the hazard and leaves the rest to the physics, so the zone
        // itself has to notice the car.
        city.car().transform().SetPosition(city.game.Object(hazard)->transform().position() + platform::Vec3(0, 1, 0));
        ASSERT_TRUE(city.game.RunUntil([&] { return city.level().result() != LevelResult::Playing; }, 3.0));
        EXPECT_EQ(city.level().result(), LevelResult::DeathZone);
        city.game.RunFrames(1);
        EXPECT_TRUE(city.shown(kFailed));
        EXPECT_EQ(city.text(kFailed + "/Panel/Reason").text, "Your car fell out of the level");
        EXPECT_FALSE(city.shown(kFailed + "/Panel/Time"));
        EXPECT_FALSE(city.shown(kFailed + "/Panel/Touches"));
    }
}

// Free driving has no level to lose: straight on out of the city into the harbour, the screen
// fades out over the splash, the car comes back to its start and a notice says why.
TEST(DeathZones, InFreeDrivingTheCarIsPutBackOnItsSpawnPointBehindAFadeWithANotice) {
    City city({"CurrentScene=text:City"});
    const platform::Transform& spawn = city.game.Object("/FreeDrive/SpawnPoint")->transform();
    platform::Transform& car = city.car().transform();
    // Close to the water and already pointing at it, so holding the throttle is enough to go over
    // the edge.
    car.SetPositionAndRotation({0.0f, 0.3f, 185.0f}, platform::QuatFromEuler({0, 0, 0}));  // facing the quay
    city.input().ForceAxis("Vertical", 1.0f);
    const auto* response = city.car().gameObject().GetComponent<Kelvaro::Game::DeathZoneResponse>();
    ASSERT_TRUE(city.game.RunUntil([&] { return response->returning(); }, 10.0));
    // A copy, because car is a live reference and its position changes when the car is put back.
    const platform::Vec3 fell = car.position();
    city.game.RunSeconds(0.3);
    EXPECT_GT(glm::distance(car.position(), spawn.position()), 10.0f) << "not yet: the screen is fading out";
    const auto fade = [&] { return city.game.Get<platform::Image>("/DeathZoneNotice/Fade")->color.a; };
    EXPECT_GT(fade(), 0.3f);
    // The log line marks the moment of the move, so the darkness of the screen can be checked
    // right then.
    ASSERT_TRUE(city.game.RunUntil([&] { return city.game.out().find("[info] Back to the spawn point") != std::string::npos; }, 2.0));
    EXPECT_GT(fade(), 0.9f) << "moved while the screen is dark";
    EXPECT_GT(glm::distance(fell, spawn.position()), 100.0f);
    // The throttle was held through the whole fall. Unless it is released here, the car would
    // drive off from the spawn point and fail the position and speed checks.
    city.input().ForceAxis("Vertical", std::nullopt);
    city.game.RunFrames(2);
    EXPECT_TRUE(city.shown("/DeathZoneNotice/Panel"));
    EXPECT_EQ(city.text("/DeathZoneNotice/Panel/Label").text, "Back to the start: the car went into the harbour");
    EXPECT_LT(glm::distance(car.position(), spawn.position()), 0.5f);
    EXPECT_GT(glm::dot(car.forward(), spawn.forward()), 0.999f);
    city.game.RunSeconds(1.5);
    EXPECT_GT(car.up().y, 0.98f) << "on its wheels, ready to drive";
    EXPECT_LT(std::abs(city.car().SpeedKmh()), 1.0f);
    EXPECT_LT(fade(), 0.01f);
    EXPECT_FALSE(response->returning());
    // The 1.5 seconds above come on top of the notice's full duration, so it must be gone by now.
    city.game.RunSeconds(Kelvaro::Game::DeathZoneResponse::NoticeSeconds);
    EXPECT_FALSE(city.shown("/DeathZoneNotice/Panel")) << "the notice goes";
}


// What the career pays against what the cars cost: two stars a level, each level won once, buys
// every car on sale in the garage.
TEST(LevelRewards, AGoodCareerBuysEveryCarForSale) {
    // Reads the shipped scene files directly, so the sums follow the real prices and rewards
    // without starting the game.
    const auto load = [](const char* scene) {
        std::ifstream in(test::AssetsDir() / "scenes" / scene);
        return nlohmann::json::parse(in);
    };
    int prices = 0, cars = 0;
    // Walks the whole JSON tree, so the component is found wherever it sits in the scene. A
    // std::function is used because the lambda has to call itself.
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& node) {
        // The object check must come first: value() throws on JSON that is not an object. A node
        // without a type falls back to the empty default and is passed over.
        if (node.is_object() && node.value("type", "") == "Kelvaro::Menu::CarSelection")
            for (const auto& car : node["_carsData"]) prices += car["Price"].get<int>(), ++cars;
        if (node.is_structured())
            for (const auto& child : node) visit(child);
    };
    visit(load("Garage.json"));
    const nlohmann::json city = load("City.json");
    nlohmann::json wallet;
    std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
        if (node.is_object() && node.value("type", "") == "Kelvaro::Menu::DollarWallet") wallet = node;
        if (node.is_structured())
            for (const auto& child : node) find(child);
    };
    find(city);
    // Guards the sum: if no cars were found, the prices would total 0 and any career would seem to
    // pay enough.
    ASSERT_GE(cars, 6);
    ASSERT_TRUE(wallet.is_object());
    // The reward list is indexed by stars, so entry 2 is a two-star win, counted once for each of
    // the ten levels on top of the starting balance.
    const int career = wallet["_startingBalance"].get<int>() + 10 * wallet["_levelRewards"][2].get<int>();
    EXPECT_GE(career, prices);
    EXPECT_LT(wallet["_replayRewards"][3].get<int>(), wallet["_levelRewards"][3].get<int>()) << "replays pay less";
}

}  // namespace
