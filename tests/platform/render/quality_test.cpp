// Quality presets. Auto's render scale steps only on a sustained frame rate outside its band and
// only in a scene's first seconds; each preset draws the 3D view at its own resolution, with the
// UI at the window's, and keeps render targets no bigger than what it draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/render/png_io.h"
#include "platform/render/quality.h"
#include "support/test_support.h"

namespace {

using platform::render::AutoRenderScale;

// `seconds` of frames `frame` seconds long.
float Play(AutoRenderScale& scale, float frame, float seconds) {
    for (float t = 0.0f; t < seconds; t += frame) scale.Frame(frame);
    return scale.scale();
}

TEST(AutoRenderScale, StepsOnlyOnASustainedRateOutsideItsBandAndOnlyEarlyInAScene) {
    struct Case {
        const char* what;
        float frame, seconds, expected;
    };
    const std::vector<Case> cases = {
        {"60 fps holds the scale", 1.0f / 60.0f, 8.0f, 1.0f},
        {"a slow device steps down to the floor", 1.0f / 20.0f, 8.0f, AutoRenderScale::kMin},
        {"one slow half second steps once", 1.0f / 30.0f, AutoRenderScale::kSettleSeconds + 0.55f, 1.0f - AutoRenderScale::kStep},
        {"the first frames of a scene are not judged", 0.2f, AutoRenderScale::kSettleSeconds - 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoRenderScale scale;
        EXPECT_FLOAT_EQ(Play(scale, c.frame, c.seconds), c.expected);
    }

    AutoRenderScale scale;
    Play(scale, 1.0f / 30.0f, 3.0f);
    const float reached = scale.scale();
    EXPECT_LT(reached, 1.0f);
    EXPECT_FLOAT_EQ(Play(scale, 1.0f / 70.0f, 3.0f), reached) << "between 55 and 80 fps nothing moves";
    EXPECT_FLOAT_EQ(Play(scale, 1.0f / 20.0f, 10.0f), reached) << "past the first seconds the scale holds";
    scale.SceneStarted();
    EXPECT_FLOAT_EQ(Play(scale, 1.0f / 120.0f, 8.0f), 1.0f) << "a fast scene steps back up";
}

TEST(Quality, StoredValuesOutsideThePresetsReadAsTheDefault) {
    using platform::render::Quality;
    EXPECT_EQ(platform::render::QualityFromStored(0), Quality::Low);
    EXPECT_EQ(platform::render::QualityFromStored(3), Quality::Auto);
    for (const int stored : {-1, 4, 1 << 30}) EXPECT_EQ(platform::render::QualityFromStored(stored), Quality::High);
}

double Stat(const std::string& out, const std::string& name) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(name + "=([0-9.]+)")) ? std::stod(m[1]) : -1.0;
}

// Mean absolute difference of horizontal neighbours over a box of a picture: how sharp it is.
double Sharpness(const platform::render::Image& image, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x + 1 < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int px) { return image.rgba[(static_cast<std::size_t>(y) * image.width + px) * 4 + c]; };
                sum += std::abs(int(at(x + 1)) - int(at(x)));
                ++count;
            }
    return sum / static_cast<double>(count);
}

// Mean absolute difference of two pictures over a box.
double Difference(const platform::render::Image& a, const platform::render::Image& b, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4 + c;
                sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

// The garage and a career level at Low, Medium and High: the 3D view parts further from High's
// preset by preset (and is blurrier at Low) while the UI (a paint swatch, the brake pedal) keeps
// the same pixels, and the render targets shrink with what is drawn.
TEST(QualityPicture, LowerPresetsDrawTheViewSmallerAndTheUiAsSharp) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::TempDir dir;
    struct Place {
        const char* scene;
        const char* mode;
        int ui[4];    // a box of UI in a 1280x720 picture
        int view[4];  // a box of 3D view
    };
    const std::vector<Place> places = {
        {"Garage", "", {62, 553, 90, 580}, {420, 230, 860, 500}},
        {"City", "Levels", {960, 530, 1070, 670}, {300, 250, 780, 450}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.scene);
        std::vector<platform::render::Image> shots;
        std::vector<double> targets;
        for (const int quality : {0, 1, 2}) {
            const std::string name = std::string(place.scene) + std::to_string(quality);
            std::vector<std::string> args{"--scene", place.scene, "--fixed-dt", "0.0166667", "--seconds", "2.6",
                                          "--prefs", (dir / (name + ".db")).string(), "--set-pref",
                                          "Quality=int:" + std::to_string(quality), "--memory", "--screenshot",
                                          "2.5:" + (dir / (name + ".png")).string()};
            // The first level's controls hint, read once, would cover the view.
            if (*place.mode)
                args.insert(args.end(), {"--set-pref", std::string("CurrentScene=text:") + place.mode, "--set-pref",
                                         "ControlsHintSeen=int:1"});
            const test::ProcessResult result = test::RunGame(args);
            if (result.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context";
            ASSERT_EQ(result.status, 0) << result.err;
            targets.push_back(Stat(result.out, "render_targets_mib"));
            auto image = platform::render::LoadPng(dir / (name + ".png"));
            ASSERT_TRUE(image) << image.error();
            ASSERT_EQ(image->width, 1280);
            shots.push_back(std::move(*image));
        }
        const auto [vx0, vy0, vx1, vy1] = place.view;
        EXPECT_LT(Sharpness(shots[0], vx0, vy0, vx1, vy1), Sharpness(shots[2], vx0, vy0, vx1, vy1));
        const double lowFromHigh = Difference(shots[0], shots[2], vx0, vy0, vx1, vy1);
        const double mediumFromHigh = Difference(shots[1], shots[2], vx0, vy0, vx1, vy1);
        EXPECT_GT(lowFromHigh, mediumFromHigh);
        EXPECT_GT(mediumFromHigh, 0.0);
        const auto [ux0, uy0, ux1, uy1] = place.ui;
        EXPECT_EQ(Difference(shots[0], shots[2], ux0, uy0, ux1, uy1), 0.0) << "the UI is drawn at full size at Low";
        EXPECT_LT(targets[0], targets[1]);
        EXPECT_LT(targets[1], targets[2]);
    }
}

}  // namespace
