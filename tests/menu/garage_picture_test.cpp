// Pictures of the garage: an owned car, a locked car, the type-of-race window and the levels
// window, checked at the places the layout gives for the objects that must show, at each
// screen shape we ship for (the tall ones with a notch).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/png_io.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace {

using platform::render::Image;

const char* const kScript =
    "0.5 click /Canvas/RightArrow\n"
    "1.0 click /Canvas/LeftArrow\n"
    "1.1 click /Canvas/Windows/PlayButton\n"
    "1.5 click /Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton\n";
// One picture after each step of the script, on a fresh install: owned car, locked car, type
// of race, levels.
const double kTimes[] = {0.4, 0.9, 1.4, 1.9};

glm::vec3 Pixel(const Image& image, glm::vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, image.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

struct Shape {
    const char* window;  // as --window
    platform::Vec2 size;
    const char* safeArea;  // as --safe-area
    platform::ScreenInsets insets;
};
const Shape kShapes[] = {{"1280x720", {1280, 720}, "0,0,0,0", {}},
                         {"960x720", {960, 720}, "0,0,0,0", {}},
                         {"1560x720", {1560, 720}, "64,0,0,0", {64, 0, 0, 0}},
                         {"1600x720", {1600, 720}, "72,0,24,16", {72, 0, 24, 16}}};

// The same run in-process: where each object's image lies, and in what colour, at each step.
struct Layouts {
    struct Seen {
        platform::UiRect rect;
        glm::vec3 colour;
    };
    std::vector<std::map<std::string, Seen>> steps;

    explicit Layouts(const Shape& shape) {
        test::HeadlessGame game({.scene = "Garage", .input = kScript});
        game.engine().app().SetSafeInsets(shape.insets);
        double now = 0.0;
        for (double t : kTimes) {
            game.RunSeconds(t - now);
            now = t;
            std::map<std::string, Seen> seen;
            for (const platform::UiElement& e : platform::LayoutUi(game.scene(), shape.size))
                if (e.kind == platform::UiElementKind::Image && e.alpha > 0.99f && !e.disabled)
                    seen[e.object->Path()] = {e.rect, glm::vec3(e.color) * 255.0f};
            steps.push_back(std::move(seen));
        }
    }

    // Whether the picture shows the object's colour a little inside its left edge.
    static ::testing::AssertionResult Shows(const Image& image, const std::map<std::string, Seen>& step,
                                            const std::string& path) {
        auto it = step.find(path);
        if (it == step.end()) return ::testing::AssertionFailure() << path << " is not laid out";
        const auto& [rect, colour] = it->second;
        const glm::vec3 got = Pixel(image, {rect.x + rect.width * 0.1f, rect.y + rect.height * 0.5f});
        if (glm::all(glm::lessThan(glm::abs(got - colour), glm::vec3(45.0f)))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << path << " expected colour " << colour.r << "," << colour.g << ","
                                             << colour.b << " got " << got.r << "," << got.g << "," << got.b;
    }
};

TEST(PictureGarage, OwnedAndLockedCarsAndTheWindowsShowWhereTheLayoutPutsThemAtEveryShape) {
    // SDL's offscreen driver draws any window size, whatever the display's screen holds.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.window);
        test::TempDir dir;
        test::WriteFile(dir / "input.txt", kScript);
        std::vector<std::string> args{"--scene", "Garage", "--fixed-dt", "0.0166667", "--seconds", "2.0",
                                      "--window", shape.window, "--safe-area", shape.safeArea,
                                      "--prefs", (dir / "p.db").string(), "--input", (dir / "input.txt").string()};
        for (std::size_t i = 0; i < std::size(kTimes); ++i)
            args.insert(args.end(),
                        {"--screenshot", std::to_string(kTimes[i]) + ":" + (dir / ("g" + std::to_string(i) + ".png")).string()});
        const test::ProcessResult run = test::RunGame(args);
        if (run.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context";
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Image> shots;
        for (std::size_t i = 0; i < std::size(kTimes); ++i) {
            std::string error;
            auto image = platform::render::LoadPng(dir / ("g" + std::to_string(i) + ".png"), error);
            ASSERT_TRUE(image) << error;
            ASSERT_EQ(image->width, static_cast<int>(shape.size.x));
            shots.push_back(std::move(*image));
        }
        const Layouts layouts(shape);
        const auto& s = layouts.steps;

        // Car 0 is owned: the play button shows and the lock does not.
        EXPECT_TRUE(Layouts::Shows(shots[0], s[0], "/Canvas/Windows/PlayButton"));
        EXPECT_TRUE(Layouts::Shows(shots[0], s[0], "/Canvas/PaintPicker/Color0"));
        EXPECT_FALSE(s[0].contains("/Canvas/Lock/BuyButton"));
        // Car 1 is not: its buy button shows, clear of the paint picker, and the play button is gone.
        EXPECT_TRUE(Layouts::Shows(shots[1], s[1], "/Canvas/Lock/BuyButton"));
        EXPECT_TRUE(Layouts::Shows(shots[1], s[1], "/Canvas/PaintPicker/Color9"));
        EXPECT_FALSE(s[1].contains("/Canvas/Windows/PlayButton"));
        // The type-of-race window, then the levels window with its first and last tiles.
        EXPECT_TRUE(Layouts::Shows(shots[2], s[2], "/Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton"));
        EXPECT_TRUE(Layouts::Shows(shots[2], s[2], "/Canvas/Windows/TypeOfRaceWindow/Panel/FreeDriveButton"));
        EXPECT_TRUE(Layouts::Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel"));
        EXPECT_TRUE(Layouts::Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel/Grid/Level1"));
        EXPECT_TRUE(Layouts::Shows(shots[3], s[3], "/Canvas/Windows/LevelsWindow/Panel/Grid/Level10"));
    }
}

}  // namespace
