// Who has the car in the real city: the level's clock counts only what the player could drive,
// nothing reaches the car or the cameras behind an ad or a window, and the camera key answers
// from the first frame whatever the control type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads.h"
#include "game/chase_camera.h"
#include "game/driving_input.h"
#include "game/game.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/house_network.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

const std::filesystem::path kQuickHouse = test::FixturesDir() / "ads" / "house" / "settings.json";

// The city with `prefs` stored, and the ad network `ads` (none by default).
test::GameSetup At(std::vector<std::string> prefs, std::string ads = {}) {
    return {.scene = "City", .setPrefs = std::move(prefs), .adNetwork = std::move(ads), .adSettings = kQuickHouse};
}

struct City {
    explicit City(test::GameSetup setup) : game(std::move(setup)) {}
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    ParkingLogic& level() { return *Kelvaro::Game::PlayedLevel(game.scene()); }
    InputSystem& driving() { return *game.Get<InputSystem>("/DrivingControls"); }
    platform::Input& input() { return *game.engine().subsystem<platform::Input>(); }
    platform::ads::HouseNetwork& house() {
        return dynamic_cast<platform::ads::HouseNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client());
    }
    const platform::GameObject* view() { return &platform::Camera::main(game.scene())->gameObject(); }
    std::string clock() { return game.Get<platform::Text>("/DrivingControls/Timer")->text; }
    void press(const std::string& path) { ASSERT_TRUE(game.Get<platform::Button>(path)->Press()) << path; }
    long scenesStarted() {
        const std::string trace = game.err();
        long n = 0;
        for (auto at = trace.find("scene-active City"); at != std::string::npos; at = trace.find("scene-active City", at + 1)) ++n;
        return n;
    }
    test::HeadlessGame game;
};

// RETRY is a switch like any other: the city fades in (and, where the network has one, an
// interstitial plays over it) while the car stands held and the clock at 0; the first frame the
// car takes the player's throttle the level's clock still reads 0.
TEST(PlayerControl, ARetriedLevelsClockStartsAtZeroWhenTheCarFirstTakesInput) {
    for (const bool withAd : {true, false}) {
        SCOPED_TRACE(withAd ? "house network, an interstitial on the switch" : "no ad");
        City city(At({"CurrentScene=text:Levels", "LevelID=int:1"}, withAd ? "house" : ""));
        city.game.RunSeconds(2.0);  // an interstitial has loaded meanwhile
        city.input().SetKey("up", true);  // and the player holds the throttle through it all
        city.level().EnterDeathZone();
        city.game.RunFrames(1);
        city.press("/Canvas/LevelFailed/Panel/RetryButton");
        ASSERT_TRUE(city.game.RunUntil([&] { return city.scenesStarted() == 2; }, 5.0));
        EXPECT_EQ(city.level().result(), LevelResult::Playing) << "the level again, from its start";
        if (withAd) {
            ASSERT_EQ(city.house().screen(), platform::ads::HouseNetwork::Screen::Interstitial);
            city.game.RunSeconds(6.0);
            EXPECT_EQ(city.level().elapsed(), 0.0f) << "no time lost under the ad";
            EXPECT_LT(std::abs(city.car().SpeedKmh()), 0.5f);
            EXPECT_EQ(city.clock(), "00 : 00 : 00");
            city.house().PressClose();
        }
        const double shown = city.game.engine().time().time();
        ASSERT_TRUE(city.game.RunUntil([&] { return city.driving().drives(); }, 3.0));
        EXPECT_EQ(city.level().elapsed(), 0.0f);
        if (!withAd) {
            EXPECT_GE(city.game.engine().time().time() - shown, 0.5) << "the fade-in came first";
        }
        city.game.RunSeconds(1.5);
        EXPECT_NEAR(city.level().elapsed(), 1.5f, 0.02f);
        EXPECT_EQ(city.clock().substr(0, 7), "00 : 01");
        EXPECT_GT(city.car().SpeedKmh(), 3.0f) << "the held throttle drives once the player has the car";
    }
}

// Behind each window, and under an ad, keys, the on-screen pedals and the camera key change
// nothing: the car stays, the view stays, and both clocks stand still.
TEST(PlayerControl, BehindAWindowOrAnAdTheControlsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> prefs;
        void (*open)(City&);
    };
    const std::vector<std::string> career = {"CurrentScene=text:Levels", "LevelID=int:1"};
    const std::vector<std::string> free = {"CurrentScene=text:City"};
    const Case cases[] = {
        {"pause dialog", career, [](City& c) { c.press("/DrivingControls/PauseButton"); }},
        {"pause dialog, free driving", free, [](City& c) { c.press("/DrivingControls/PauseButton"); }},
        {"failure window", career, [](City& c) { c.level().EnterDeathZone(); }},
        {"finish window", career, [](City& c) { c.game.Object("/Canvas/LevelFinished")->SetActive(true); }},
        {"interstitial", free,
         [](City& c) { c.game.Get<Kelvaro::Ads::AdInitializator>("/SceneTransition")->ShowInterstitial({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City city(At(c.prefs, "house"));
        city.game.RunSeconds(2.0);
        ASSERT_TRUE(city.driving().drives());
        c.open(city);
        city.game.RunFrames(2);
        EXPECT_FALSE(city.driving().drives());
        const platform::Vec3 at = city.car().transform().position();
        const platform::GameObject* view = city.view();
        const std::string clock = city.clock();
        const float elapsed = Kelvaro::Game::PlayedLevel(city.game.scene()) ? city.level().elapsed() : 0.0f;
        city.input().SetKey("up", true);
        city.input().SetKey("c", true);
        city.game.RunFrames(1);
        city.input().SetKey("c", false);
        city.driving().ThrottleForward();  // a finger on GAS as the window opened
        city.game.RunSeconds(1.0);
        EXPECT_LT(glm::distance(city.car().transform().position(), at), 0.05f);
        EXPECT_EQ(city.view(), view);
        EXPECT_EQ(city.clock(), clock);
        if (Kelvaro::Game::PlayedLevel(city.game.scene())) {
            EXPECT_EQ(city.level().elapsed(), elapsed);
        }
    }
}

// C (or the gamepad's Y) and the CAM button change the view on the very first frame, under the
// keyboard and the touch types alike, in the career and in free driving.
TEST(PlayerControl, TheCameraControlsAnswerFromTheFirstFrameInEveryControlType) {
    for (const char* mode : {"Levels", "City"})
        for (const int type : {0, 1, 3}) {
            SCOPED_TRACE(std::string(mode) + ", control type " + std::to_string(type));
            const std::vector<std::string> prefs = {std::string("CurrentScene=text:") + mode, "LevelID=int:1",
                                                    "ControlType=int:" + std::to_string(type)};
            City key({.scene = "City", .setPrefs = prefs, .input = "0 key down c\n0.02 key up c\n"});
            key.game.RunFrames(1);
            const std::string car = key.car().gameObject().Path();
            EXPECT_EQ(key.view(), key.game.Object(car + "/Cameras/Far"));

            City button({.scene = "City", .setPrefs = prefs});
            button.press("/DrivingControls/CameraButton");
            button.game.RunFrames(1);
            EXPECT_EQ(button.view(), button.game.Object("/DrivingControls/Views/Far Camera"));
            EXPECT_EQ(button.game.scene().FindObjectsOfType<platform::Camera>().size(), 1u) << "one view at a time";
        }
}

// Escape (and a phone's back key) opens the pause dialog and closes it, in the career and in
// free driving, where the dialog speaks of free driving; behind a result window it does nothing.
TEST(PlayerControl, TheBackKeyPausesAndResumesButLeavesAResultWindowAlone) {
    struct Case {
        const char* mode;
        const char* key;
        const char* title;
    };
    for (const Case& c : {Case{"Levels", "escape", "LEAVE THE LEVEL?"}, Case{"City", "ac back", "LEAVE FREE DRIVING?"}}) {
        SCOPED_TRACE(c.mode);
        City city(At({std::string("CurrentScene=text:") + c.mode, "LevelID=int:1"}));
        city.game.RunFrames(2);
        const auto tap = [&] {
            city.input().SetKey(c.key, true);
            city.game.RunFrames(1);
            city.input().SetKey(c.key, false);
            city.game.RunFrames(1);
        };
        const platform::GameObject& dialog = *city.game.Object("/Canvas/LeaveDialog");
        tap();
        EXPECT_TRUE(dialog.activeInHierarchy());
        EXPECT_EQ(city.game.Get<platform::Text>("/Canvas/LeaveDialog/Panel/Title")->text, c.title);
        EXPECT_EQ(city.game.Object("/Canvas/LeaveDialog/Backdrop"), nullptr) << "nothing stray under the panel";
        tap();
        EXPECT_FALSE(dialog.activeInHierarchy());
        EXPECT_TRUE(city.driving().drives());
    }
    City city(At({"CurrentScene=text:Levels", "LevelID=int:1"}));
    city.game.RunFrames(2);
    city.level().EnterDeathZone();
    city.game.RunFrames(2);
    city.input().SetKey("escape", true);
    city.game.RunFrames(2);
    EXPECT_TRUE(city.game.Object("/Canvas/LevelFailed")->activeInHierarchy());
    EXPECT_FALSE(city.game.Object("/Canvas/LeaveDialog")->activeInHierarchy());
}

// The first career level, the first time ever, says how to drive with the stored control type;
// the level waits under it until GOT IT or the first touch of a driving control, and never shows
// it again.
TEST(PlayerControl, TheFirstLevelShowsTheControlsOfTheControlTypeOnce) {
    struct Case {
        int type;
        const char* words;  // in the hint's text
        void (*close)(City&);
    };
    const Case cases[] = {
        {0, "Drag the wheel", [](City& c) { c.press("/DrivingControls/ControlsHint/Panel/OkButton"); }},
        {1, "< and > steer", [](City& c) { c.driving().ThrottleForward(); }},
        {3, "Up or W drives", [](City& c) { c.input().SetKey("up", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        test::TempDir keep;
        const std::vector<std::string> prefs = {"CurrentScene=text:Levels", "ControlType=int:" + std::to_string(c.type)};
        {
            City city({.scene = "City", .setPrefs = prefs, .prefsFile = keep / "prefs.db"});
            city.game.RunSeconds(1.0);
            ASSERT_TRUE(city.game.Object("/DrivingControls/ControlsHint")->activeInHierarchy());
            EXPECT_NE(city.game.Get<platform::Text>("/DrivingControls/ControlsHint/Panel/Controls")->text.find(c.words),
                      std::string::npos);
            EXPECT_FALSE(city.driving().drives());
            EXPECT_EQ(city.level().elapsed(), 0.0f);
            c.close(city);
            city.game.RunFrames(2);
            EXPECT_FALSE(city.game.Object("/DrivingControls/ControlsHint")->activeInHierarchy());
            EXPECT_TRUE(city.driving().drives());
        }
        City again({.scene = "City", .setPrefs = prefs, .prefsFile = keep / "prefs.db"});
        again.game.RunFrames(2);
        EXPECT_FALSE(again.game.Object("/DrivingControls/ControlsHint")->activeInHierarchy()) << "read once is enough";
    }
    City second(At({"CurrentScene=text:Levels", "LevelID=int:1"}));
    second.game.RunFrames(2);
    EXPECT_FALSE(second.game.Object("/DrivingControls/ControlsHint")->activeInHierarchy()) << "only on the first level";
}

// The time left drains as a bar beside its words and both turn to the warning colour in the
// last ten seconds.
TEST(PlayerControl, TheTimeLeftDrainsAsABarAndTurnsRedNearTheEnd) {
    City city(At({"CurrentScene=text:Levels", "LevelID=int:1"}));
    city.game.RunFrames(2);
    const auto& bar = *city.game.Get<platform::Image>("/DrivingControls/Status/TimeBar");
    const auto& words = *city.game.Get<platform::Text>("/DrivingControls/Status/TimeLeft");
    EXPECT_NEAR(bar.fill, 1.0f, 0.01f);
    const platform::Color start = bar.color;
    const float limit = city.level().timeLimit;
    city.game.RunSeconds(limit / 2.0);
    EXPECT_NEAR(bar.fill, 0.5f, 0.02f);
    EXPECT_EQ(bar.color, start);
    city.game.RunSeconds(limit / 2.0 - 5.0);
    EXPECT_NEAR(bar.fill, 5.0f / limit, 0.02f);
    EXPECT_NE(bar.color, start);
    EXPECT_EQ(bar.color, words.color) << "the bar and its words warn together";
}

}  // namespace
