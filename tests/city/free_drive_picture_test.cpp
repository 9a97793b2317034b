// A picture of free driving at 1280x720: the coins ahead, the arrow marker over the car park
// and the coin counter in its corner, checked where the camera and the layout put them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "city/city.h"
#include "platform/render/camera.h"
#include "platform/render/png_io.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace {

using platform::render::Image;

// At frame 72 the coins have turned 360 degrees: they face the camera.
constexpr double kTime = 1.2;
const std::vector<std::string> kPrefs = {"CurrentScene=text:City"};

glm::vec3 Pixel(const Image& image, int x, int y) {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// Whether some pixel within `radius` of (x, y) (top-left origin) passes `looks`.
template <class Looks>
bool Near(const Image& image, glm::vec2 at, int radius, Looks looks) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (looks(Pixel(image, static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy))) return true;
    return false;
}

bool Gold(glm::vec3 c) { return c.r > 200 && c.g > 150 && c.b < 120; }
bool Pink(glm::vec3 c) { return c.r > 170 && c.g < 120 && c.b > 60; }

// The same run in-process: where the camera shows a world point, and the counter's rect.
struct Expected {
    std::vector<glm::vec2> coins;  // the first three coins ahead the HUD leaves in view, window pixels from the top-left
    glm::vec2 marker;
    platform::UiRect icon, counter;

    Expected() {
        test::HeadlessGame game({.scene = "City", .setPrefs = kPrefs});
        game.RunSeconds(kTime);
        const platform::Camera& camera = *platform::Camera::main(game.scene());
        const auto onScreen = [&](const std::string& path) {
            const platform::Vec3 v = camera.WorldToViewportPoint(game.Object(path)->transform().position());
            return glm::vec2{v.x * 1280.0f, (1.0f - v.y) * 720.0f};
        };
        marker = onScreen("/FreeDrive/ArrowMarker");
        platform::UiRect clock;  // the clock's plate, over the middle of the skyline
        for (const platform::UiElement& e : platform::LayoutUi(game.scene(), {1280, 720})) {
            if (e.object->Path() == "/FreeDrive/CoinHud/Panel/CoinIconAnim") icon = e.rect;
            if (e.object->Path() == "/FreeDrive/CoinHud/Panel/Count") counter = e.rect;
            if (e.object->Path() == "/DrivingControls/TimerPlate") clock = e.rect;
        }
        for (const char* name : {"Coin0", "Coin1", "Coin2"}) {
            const glm::vec2 coin = onScreen("/FreeDrive/Coins/" + std::string(name));
            const bool covered = coin.x >= clock.x && coin.x <= clock.x + clock.width && coin.y >= clock.y &&
                                 coin.y <= clock.y + clock.height;
            if (!covered) coins.push_back(coin);
        }
    }
};

TEST(PictureFreeDrive, CoinsTheMarkerAndTheCounterShowWhereTheCameraAndLayoutPutThem) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::TempDir dir;
    const std::string shot = (dir / "free.png").string();
    const test::ProcessResult run =
        test::RunGame({"--scene", "City", "--fixed-dt", "0.0166667", "--seconds", "1.3", "--prefs", (dir / "p.db").string(),
                       "--set-pref", kPrefs[0], "--screenshot", std::to_string(kTime) + ":" + shot});
    if (run.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = platform::render::LoadPng(shot);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 1280);
    const Expected expected;

    EXPECT_GE(expected.coins.size(), 2u);
    for (const glm::vec2 coin : expected.coins) EXPECT_TRUE(Near(*image, coin, 3, Gold)) << coin.x << "," << coin.y;
    EXPECT_TRUE(Near(*image, expected.marker, 12, Pink)) << expected.marker.x << "," << expected.marker.y;

    // The counter sits in the top-right corner, its icon gold, its "0/50" in white text about
    // 40 pixels tall: legible on a 720-line screen.
    EXPECT_GT(expected.counter.x, 1280.0f * 0.75f);
    EXPECT_LT(expected.counter.y, 720.0f * 0.15f);
    EXPECT_TRUE(Gold(Pixel(*image, static_cast<int>(expected.icon.x + expected.icon.width / 2),
                           static_cast<int>(expected.icon.y + expected.icon.height / 2))));
    int top = 720, bottom = 0, white = 0;
    for (int y = static_cast<int>(expected.counter.y); y < static_cast<int>(expected.counter.y + expected.counter.height); ++y)
        for (int x = static_cast<int>(expected.counter.x); x < static_cast<int>(expected.counter.x + expected.counter.width); ++x)
            if (glm::all(glm::greaterThan(Pixel(*image, x, y), glm::vec3(225.0f)))) {
                ++white;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(white, 300);
    EXPECT_GE(bottom - top, 28) << "glyph height in pixels";
}

}  // namespace
