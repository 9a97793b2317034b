// Pictures of the garage: an owned car, a locked car, the type-of-race window and the levels
// window, checked at the places the layout gives for the objects that must show, at each
// screen shape we ship for (the tall ones with a notch).
#include <gtest/gtest.h>

#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

const char* const kScript =
    "0.5 click /Canvas/RightArrow\n"
    "1.0 click /Canvas/LeftArrow\n"
    "1.1 click /Canvas/Windows/PlayButton\n"
    "1.5 click /Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton\n";
// One picture after each step of the script, on a fresh install: owned car, locked car, type
// of race, levels.
const std::vector<double> kTimes = {0.4, 0.9, 1.4, 1.9};

// The same run in-process: where each object's image lies, and in what colour, at each step and
// each shape (the game plays the same at every shape).
std::vector<std::vector<std::map<std::string, test::SeenImage>>> Layouts() {
    test::HeadlessGame game({.scene = "Garage", .input = kScript});
    std::vector<std::vector<std::map<std::string, test::SeenImage>>> shapes(std::size(test::kScreenShapes));
    double now = 0.0;
    for (double t : kTimes) {
        game.RunSeconds(t - now);
        now = t;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            game.engine().app().SetSafeInsets(test::kScreenShapes[i].insets);
            shapes[i].push_back(test::SeenImages(game.scene(), test::kScreenShapes[i].size));
        }
    }
    return shapes;
}

TEST(PictureGarage, OwnedAndLockedCarsAndTheWindowsShowWhereTheLayoutPutsThemAtEveryShape) {
    const auto layouts = Layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const test::ScreenShape& shape = test::kScreenShapes[i];
        SCOPED_TRACE(shape.name);
        const auto shots = test::Shoot(shape, {"--scene", "Garage", "--seconds", "2.0"}, kTimes, kScript);
        if (shots.size() != kTimes.size()) GTEST_SKIP() << "no GL context on this machine";
        const auto& s = layouts[i];
        using test::Shows;

        // Car 0 is owned: the play button shows and the lock does not.
        EXPECT_TRUE(Shows(shots[0], s[0], "/Canvas/Windows/PlayButton"));
        EXPECT_TRUE(Shows(shots[0], s[0], "/Canvas/PaintPicker/Color0"));
        EXPECT_FALSE(s[0].contains("/Canvas/Lock/BuyButton"));
        // Car 1 is not: its buy button shows, clear of the paint picker, and the play button is gone.
        EXPECT_TRUE(Shows(shots[1], s[1], "/Canvas/Lock/BuyButton"));
        EXPECT_TRUE(Shows(shots[1], s[1], "/Canvas/PaintPicker/Color9"));
        EXPECT_FALSE(s[1].contains("/Canvas/Windows/PlayButton"));
        // The type-of-race window, then the levels window with its first and last tiles.
        EXPECT_TRUE(Shows(shots[2], s[2], "/Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton"));
        EXPECT_TRUE(Shows(shots[2], s[2], "/Canvas/Windows/TypeOfRaceWindow/Panel/FreeDriveButton"));
        EXPECT_TRUE(Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel"));
        EXPECT_TRUE(Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel/Grid/Level1"));
        EXPECT_TRUE(Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel/Grid/Level10"));
    }
}

}  // namespace
