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

    // `times` are game seconds; the run lasts until the last of them, or `runSeconds` of real
    // time when a script speeds the game up.
    std::vector<Image> Shoot(std::vector<std::string> extraArgs, const std::vector<double>& times,
                             const std::string& input = "", double runSeconds = 0.0) {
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
        args.push_back(std::to_string(runSeconds > 0.0 ? runSeconds : last + 0.1));
        const test::ProcessResult run = test::RunGame(args);
        std::vector<Image> shots;
        if (run.err.find("Cannot open the game window") != std::string::npos) return shots;
        EXPECT_EQ(run.status, 0) << run.err;
        for (std::size_t i = 0; i < times.size(); ++i) {
            auto image = platform::render::LoadPng(dir / ("shot" + std::to_string(i) + ".png"));
            EXPECT_TRUE(image) << image.error();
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


// PNG sprites under assets/sprites: one in colour (red over blue) and a grey one, side by side.
TEST_F(Picture, PngSpritesDrawInTheirOwnColours) {
    test::TempDir assets;
    const auto png = [&](const std::string& name, auto colourAt) {
        Image image{16, 16, std::vector<std::uint8_t>(16 * 16 * 4)};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const glm::u8vec3 c = colourAt(y);
                std::copy_n(&c.x, 3, &image.rgba[(y * 16 + x) * 4]);
                image.rgba[(y * 16 + x) * 4 + 3] = 255;
            }
        std::filesystem::create_directories(assets / "sprites");
        const auto saved = platform::render::SavePng(image, assets / "sprites" / name);
        ASSERT_TRUE(saved) << saved.error();
    };
    png("badge.png", [](int y) { return y < 8 ? glm::u8vec3(0xe0, 0x20, 0x20) : glm::u8vec3(0x20, 0x40, 0xe0); });
    png("mark.png", [](int) { return glm::u8vec3(0x80, 0x80, 0x80); });
    test::WriteFile(assets / "scenes/build.json", R"({"scenes": ["Sprites"]})");
    test::WriteFile(assets / "scenes/Sprites.json", R"({"objects": [
        {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Badge", "components": [{"type": "RectTransform", "anchoredPosition": [-300, 0], "sizeDelta": [300, 300]},
                                           {"type": "Image", "sprite": "badge.png"}]},
          {"name": "Mark", "components": [{"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [300, 300]},
                                          {"type": "Image", "sprite": "mark.png"}]}]}]})");
    const auto shots = Shoot({"--assets", assets.path().string()}, {0.2});
    if (shots.size() != 1) GTEST_SKIP() << "no GL context on this machine";
    const Image& shot = shots[0];
    EXPECT_GT(CountNear(shot, 0, 0, 640, 720, {0xe0, 0x20, 0x20}), 5000) << "the badge's red half";
    EXPECT_GT(CountNear(shot, 0, 0, 640, 720, {0x20, 0x40, 0xe0}), 5000) << "and its blue one";
    EXPECT_GT(CountNear(shot, 640, 0, 1280, 720, {0x80, 0x80, 0x80}), 10000) << "the grey mark";
}

// A career level from start to the finish window, through every view of the car; the picture
// places come from the 1920x1080 layout at 2/3 and from the views' cameras.
TEST_F(Picture, ACareerLevelShowsItsHudEachCameraViewAndTheFinishWindowWithStars) {
    const auto shots = Shoot({"--scene", "City", "--set-pref", "CurrentScene=text:Levels", "--set-pref", "ControlsHintSeen=int:1"}, {1.5, 2.1, 2.7, 3.3, 9.0},
                             "0.5 key down up\n"
                             "1.0 key down c\n1.05 key up c\n1.6 key down c\n1.65 key up c\n"
                             "2.2 key down c\n2.25 key up c\n2.8 key down c\n2.85 key up c\n"
                             "5.0 key up up\n5.0 key down space\n");
    if (shots.size() != 5) GTEST_SKIP() << "no GL context on this machine";
    const Image& far = shots[0];
    const Image& bonnet = shots[1];
    const Image& top = shots[2];
    const Image& chase = shots[3];
    const Image& finished = shots[4];
    const glm::vec3 red{255, 0, 0};  // the hatchback's paint

    // The HUD over the chase view: white clock digits, the status bar, the pause button, the
    // wheel's light ring and the green gas pedal.
    EXPECT_GT(CountNear(chase, 500, 105, 780, 150, {255, 255, 255}), 1500) << "the clock";
    EXPECT_GT(CountNear(chase, 420, 170, 590, 200, {255, 255, 255}), 400) << "time left";
    EXPECT_GT(CountNear(chase, 660, 170, 890, 200, {255, 255, 255}), 600) << "touches";
    EXPECT_GT(CountNear(chase, 390, 206, 820, 214, {0x52, 0xb7, 0x88}), 2500) << "the time left as a bar";
    EXPECT_GT(CountNear(chase, 470, 102, 510, 152, {0x1b, 0x26, 0x3b}), 1000) << "the plate behind the clock";
    EXPECT_GT(CountNear(chase, 60, 140, 95, 170, {255, 255, 255}), 150) << "the pause button's bars";
    EXPECT_GT(CountNear(chase, 40, 560, 60, 590, {0xe9, 0xed, 0xf5}), 150) << "the steering wheel";
    EXPECT_GT(CountNear(chase, 1115, 480, 1235, 540, {0x2a, 0x9d, 0x8f}), 3000) << "the gas pedal";
    // Each view shows the car as its camera sees it: small and far off, as the bonnet across the
    // bottom of the screen, from above in the middle, close behind in the chase view.
    const auto car = [&](const Image& shot, int x0, int y0, int x1, int y1) { return CountNear(shot, x0, y0, x1, y1, red); };
    EXPECT_GT(car(far, 590, 320, 690, 430), 2500);
    EXPECT_LT(car(far, 0, 0, 1280, 720), 12000);
    EXPECT_GT(car(bonnet, 300, 560, 780, 720), 40000);
    EXPECT_GT(car(top, 600, 260, 680, 400), 2500);
    EXPECT_LT(car(top, 0, 500, 1280, 720), 500);
    EXPECT_GT(car(chase, 540, 320, 740, 500), 12000);

    // The finish window: three filled stars, their count in words, the dollars in green.
    EXPECT_GT(CountNear(finished, 490, 140, 790, 225, {0xff, 0xd1, 0x66}), 6000) << "three lit stars";
    EXPECT_GT(CountNear(finished, 550, 232, 730, 260, {0xff, 0xd1, 0x66}), 500) << "3 stars of 3";
    EXPECT_GT(CountNear(finished, 730, 508, 890, 545, {0x8c, 0xe9, 0x9a}), 500) << "what the win paid";
    EXPECT_GT(CountNear(finished, 480, 288, 800, 315, {0xe9, 0xed, 0xf5}), 500) << "what cost stars, in words";
    EXPECT_GT(CountNear(finished, 545, 585, 735, 650, {0xf4, 0xa2, 0x61}), 5000) << "RETRY for more stars";
}

// The leave dialog, then the level lost on time: the time row framed and captioned in red.
TEST_F(Picture, TheLeaveDialogAndTheFailureWindowSayWhatTheyAreAbout) {
    const auto shots = Shoot({"--scene", "City", "--set-pref", "CurrentScene=text:Levels", "--set-pref", "ControlsHintSeen=int:1"}, {1.0, 63.0},
                             "0.5 click /DrivingControls/PauseButton\n"
                             "1.2 click /Canvas/LeaveDialog/Panel/CancelButton\n"
                             "1.3 timescale 30\n3.4 timescale 1\n", 3.6);
    if (shots.size() != 2) GTEST_SKIP() << "no GL context on this machine";
    const Image& leave = shots[0];
    const Image& failed = shots[1];
    EXPECT_GT(CountNear(leave, 420, 230, 860, 270, {255, 255, 255}), 3000) << "LEAVE THE LEVEL?";
    EXPECT_GT(CountNear(leave, 410, 440, 600, 500, {0xe7, 0x6f, 0x51}), 8000) << "the leave button";
    EXPECT_GT(CountNear(leave, 660, 440, 880, 500, {0x52, 0xb7, 0x88}), 8000) << "the keep-driving button";

    EXPECT_GT(CountNear(failed, 470, 185, 810, 225, {0xe6, 0x39, 0x46}), 3000) << "LEVEL FAILED";
    EXPECT_GT(CountNear(failed, 540, 255, 740, 285, {255, 255, 255}), 1000) << "the reason in words";
    EXPECT_GT(CountNear(failed, 370, 310, 910, 362, {255, 0, 0}), 2500) << "the time row in red";
    EXPECT_LT(CountNear(failed, 370, 372, 910, 422, {255, 0, 0}), 100) << "and not the touches row";
}

}  // namespace
