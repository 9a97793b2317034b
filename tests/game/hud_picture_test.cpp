// Pictures of a career level's on-screen controls and status at each screen shape we ship
// for: every control shows where the layout puts it.
#include <gtest/gtest.h>

#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

const std::vector<std::string> kPrefs = {"CurrentScene=text:Levels", "LevelID=int:0", "ControlType=int:1",
                                         "ControlsHintSeen=int:1"};

TEST(PictureHud, OnScreenControlsShowWhereTheLayoutPutsThemAtEveryShape) {
    const std::string controls = "/DrivingControls/";
    // The same run in-process, after the scene's opening fade: where the layout puts each control
    // (the game plays the same at every shape).
    test::HeadlessGame game({.scene = "City", .setPrefs = kPrefs});
    game.RunSeconds(0.8);
    for (const test::ScreenShape& shape : test::kScreenShapes) {
        SCOPED_TRACE(shape.name);
        std::vector<std::string> args{"--scene", "City", "--seconds", "0.9"};
        for (const std::string& p : kPrefs) args.insert(args.end(), {"--set-pref", p});
        const auto shots = test::Shoot(shape, args, {0.8}, "");
        if (shots.size() != 1) GTEST_SKIP() << "no GL context on this machine";

        game.engine().app().SetSafeInsets(shape.insets);
        const auto seen = test::SeenImages(game.scene(), shape.size);
        for (const char* control : {"Arrows/Left", "Arrows/Right", "Pedals/Gas", "Pedals/Brake", "Pedals/Handbrake",
                                    "PauseButton", "CameraButton", "FlipButton", "Status"})
            EXPECT_TRUE(test::Shows(shots[0], seen, controls + control));
    }
}

}  // namespace
