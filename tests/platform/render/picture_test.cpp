// The game's own pictures, drawn by the real renderer in an offscreen or Xvfb window.
#include <gtest/gtest.h>

#include <cstdlib>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "platform/render/png_io.h"
#include "platform/runtime/math.h"
#include "support/test_support.h"

namespace {

using platform::render::Image;

glm::vec3 Pixel(const Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return glm::vec3(image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]);
}

// How many pixels of a box look like `colour` (each channel within 40).
int CountNear(const Image& image, int x0, int y0, int x1, int y1, glm::vec3 colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (glm::all(glm::lessThan(glm::abs(Pixel(image, x, y) - colour), glm::vec3(40.0f)))) ++n;
    return n;
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an X server SDL draws through EGL into an offscreen window.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    test::TempDir dir;

    std::vector<Image> Shoot(std::vector<std::string> extraArgs, const std::vector<double>& times,
                             const std::string& input = "") {
        if (!input.empty()) {
            test::WriteFile(dir / "input.txt", input);
            extraArgs.insert(extraArgs.end(), {"--input", (dir / "input.txt").string()});
        }
        std::vector<std::string> args{"--fixed-dt", "0.0166667", "--prefs", (dir / "p.db").string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        double last = 0.0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(times[i]) + ":" + (dir / ("shot" + std::to_string(i) + ".png")).string());
            last = std::max(last, times[i]);
        }
        args.push_back("--seconds");
        args.push_back(std::to_string(last + 0.1));
        const test::ProcessResult run = test::RunGame(args);
        std::vector<Image> shots;
        if (run.err.find("Cannot open the game window") != std::string::npos) return shots;
        EXPECT_EQ(run.status, 0) << run.err;
        for (std::size_t i = 0; i < times.size(); ++i) {
            std::string error;
            auto image = platform::render::LoadPng(dir / ("shot" + std::to_string(i) + ".png"), error);
            EXPECT_TRUE(image) << error;
            if (image) shots.push_back(std::move(*image));
        }
        return shots;
    }
};

TEST_F(Picture, TheBootSplashFadesIntoTheGarage) {
    const auto shots = Shoot({}, {1.0, 2.32, 3.6});
    if (shots.size() != 3) GTEST_SKIP() << "no GL context on this machine";
    const Image& splash = shots[0];
    const Image& fading = shots[1];
    const Image& garage = shots[2];
    ASSERT_EQ(splash.width, 1280);
    ASSERT_EQ(splash.height, 720);

    const glm::vec3 background{0x14, 0x21, 0x3d};
    EXPECT_GT(CountNear(splash, 0, 600, 200, 720, background), 20000) << "the splash's backdrop";
    EXPECT_GT(CountNear(splash, 280, 280, 1000, 370, {0xfc, 0xa3, 0x11}), 5000) << "the game's name in orange";

    // Halfway through the closing fade everything is about half as bright.
    const glm::vec3 before = Pixel(splash, 100, 650);
    const glm::vec3 during = Pixel(fading, 100, 650);
    EXPECT_LT(during.b, before.b * 0.75f);
    EXPECT_GT(during.b, before.b * 0.25f);
    EXPECT_LT(CountNear(fading, 280, 280, 1000, 370, {0xfc, 0xa3, 0x11}), 100) << "the title is dimmed too";

    // After the opening fade the garage shows, neither the splash nor black.
    EXPECT_LT(CountNear(garage, 0, 600, 200, 720, background), 20000);
    EXPECT_GT(glm::length(Pixel(garage, 640, 600)), 30.0f);
}

// Where a world point lands in the showcase's 1280x720 picture (top-left origin).
glm::ivec2 Project(glm::vec3 world) {
    const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, -9)) *
                                    glm::mat4_cast(platform::QuatFromEuler({28, 0, 0}));
    const glm::vec4 clip = glm::perspectiveLH_NO(glm::radians(55.0f), 1280.0f / 720.0f, 0.3f, 1000.0f) *
                           glm::inverse(cameraToWorld) * glm::vec4(world, 1.0f);
    return {static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 1280.0f),
            static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 720.0f)};
}

float Brightness(const Image& image, glm::ivec2 at) {
    const glm::vec3 p = Pixel(image, at.x, at.y);
    return p.r + p.g + p.b;
}

TEST_F(Picture, TheShowcaseDrawsLightShadowProjectorTextFillAndBloom) {
    const auto shots = Shoot({"--assets", (test::FixturesDir() / "showcase").string()}, {0.3, 0.5},
                             "0.4 call \"/Main Camera\" BloomEffect SetEnabled true\n");
    if (shots.size() != 2) GTEST_SKIP() << "no GL context on this machine";
    const Image& plain = shots[0];
    const Image& bloom = shots[1];

    // The sun shines toward +X, +Z and down: the cube's top is lit, its +X side is not,
    // and its shadow falls on the ground toward +X.
    const glm::vec3 top = Pixel(plain, Project({-2.5f, 2.0f, -0.2f}).x, Project({-2.5f, 2.0f, -0.2f}).y);
    EXPECT_GT(top.r, 200.0f) << "the cube is red";
    EXPECT_LT(top.g, 110.0f);
    EXPECT_GT(Brightness(plain, Project({-2.5f, 2.0f, -0.2f})), 2.0f * Brightness(plain, Project({-1.5f, 1.0f, 0.3f})));
    const glm::vec3 sun = platform::QuatFromEuler({50, 30, 0}) * glm::vec3(0, 0, 1);
    const glm::vec3 shadow = glm::vec3(-2.5f, 1.0f, 0.0f) + sun * (1.0f / -sun.y);
    EXPECT_LT(Brightness(plain, Project(shadow)), 0.75f * Brightness(plain, Project({-5.5f, 0.0f, 1.0f})));

    // The projector's cyan lies on the ground around its centre.
    const glm::vec3 patch = Pixel(plain, Project({2.5f, 0.0f, -1.0f}).x, Project({2.5f, 0.0f, -1.0f}).y);
    EXPECT_GT(patch.b - patch.r, 40.0f);
    const glm::vec3 beside = Pixel(plain, Project({5.0f, 0.0f, -1.0f}).x, Project({5.0f, 0.0f, -1.0f}).y);
    EXPECT_LT(std::abs(beside.b - beside.r), 25.0f) << "plain ground beside it";

    // UI, at 2/3 of the 1920x1080 layout: the title's white letters in its box, the radial
    // fill's right half, the enabled button in its colour and the disabled one greyed.
    EXPECT_GT(CountNear(plain, 40, 27, 640, 107, {255, 255, 255}), 3000);
    EXPECT_GT(CountNear(plain, 1190, 60, 1230, 110, {0x30, 0xe0, 0x60}), 1500);
    EXPECT_EQ(CountNear(plain, 1130, 60, 1170, 110, {0x30, 0xe0, 0x60}), 0);
    const glm::vec3 enabled = Pixel(plain, 980, 63);
    const glm::vec3 disabled = Pixel(plain, 980, 156);
    EXPECT_NEAR(enabled.b, 255.0f, 10.0f);
    EXPECT_LT(disabled.b - disabled.r, 0.6f * (enabled.b - enabled.r)) << "less saturated";

    // Bloom brightens the ground around the emissive lamp.
    const glm::ivec2 halo = Project({1.5f + 1.0f, 1.2f, 3.0f});
    EXPECT_GT(Brightness(bloom, halo), Brightness(plain, halo) + 30.0f);
    const glm::ivec2 far = Project({-6.0f, 0.0f, -4.0f});
    EXPECT_NEAR(Brightness(bloom, far), Brightness(plain, far), 12.0f) << "and leaves the rest";
}

}  // namespace
