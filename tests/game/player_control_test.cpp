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

struct City {
    explicit City(test::GameSetup setup) : game(std::move(setup)) {}
    explicit City(std::vector<std::string> prefs = {"CurrentScene=text:Levels", "LevelID=int:0"}, std::string ads = {})
        : game({.scene = "City", .setPrefs = std::move(prefs), .adNetwork = std::move(ads), .adSettings = kQuickHouse}) {}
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
        City city({"CurrentScene=text:Levels", "LevelID=int:1"}, withAd ? "house" : "");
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

// C (or the gamepad's Y) and the CAM button change the view on the very first frame, under the
// keyboard and the touch types alike, in the career and in free driving.
TEST(PlayerControl, TheCameraControlsAnswerFromTheFirstFrameInEveryControlType) {
    for (const char* mode : {"Levels", "City"})
        for (const int type : {0, 1, 3}) {
            SCOPED_TRACE(std::string(mode) + ", control type " + std::to_string(type));
            const std::vector<std::string> prefs = {std::string("CurrentScene=text:") + mode, "LevelID=int:0",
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

}  // namespace
