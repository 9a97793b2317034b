// Pictures of the ads: the garage's banner, a rewarded video, the ad-break warning and the
// interstitial that follows it, each checked where the layout puts it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/png_io.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace {

using platform::render::Image;

const std::filesystem::path kQuickHouse = test::FixturesDir() / "ads" / "house" / "settings.json";

// One object whose image must show in a picture taken at `time`, and where inside its rect
// to look, as fractions from the top-left corner.
struct Look {
    double time;
    std::string path;
    glm::vec2 at;
    bool overlay;  // the object lies in the ad overlay, not in the scene
};

struct PictureRun {
    std::filesystem::path assets;
    std::string scene;
    std::vector<std::string> prefs;
    std::string input;
    std::vector<Look> looks;
};

glm::vec3 Pixel(const Image& image, glm::vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, image.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

TEST(PictureAds, TheBannerARewardedVideoTheAdBreakWarningAndAnInterstitialShow) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const PictureRun runs[] = {
        {test::AssetsDir(), "Garage", {"countlounch=int:1", "CarIndex=int:4"},
         "1.2 click /Canvas/Lock/WatchVideoButton\n1.3 click /Canvas/RewardedOffer/Panel/WatchButton\n",
         {{1.1, "/AdOverlay/Banner", {0.72f, 0.05f}, true}, {3.0, "/AdOverlay/Rewarded", {0.04f, 0.95f}, true}}},
        // An ad break every 3 s with a 2 s warning: the warning at 1 s, the interstitial at 4 s.
        {test::FixturesDir() / "ads", "AdBreakPicture", {}, "",
         {{1.5, "/AdBreak/Warning/Panel", {0.05f, 0.5f}, false}, {4.5, "/AdOverlay/Interstitial", {0.04f, 0.95f}, true}}},
    };
    test::TempDir dir;
    for (const PictureRun& r : runs) {
        test::WriteFile(dir / "input.txt", r.input);
        const double end = r.looks.back().time + 0.2;
        std::vector<std::string> args{"--scene", r.scene, "--assets", r.assets.string(), "--fixed-dt", "0.0166667",
                                      "--seconds", std::to_string(end), "--prefs", (dir / (r.scene + ".db")).string(),
                                      "--input", (dir / "input.txt").string(), "--ad-settings", kQuickHouse.string()};
        for (const std::string& p : r.prefs) args.insert(args.end(), {"--set-pref", p});
        for (std::size_t i = 0; i < r.looks.size(); ++i)
            args.insert(args.end(), {"--screenshot", std::to_string(r.looks[i].time) + ":" +
                                                         (dir / (r.scene + std::to_string(i) + ".png")).string()});
        const test::ProcessResult run = test::RunGame(args);
        if (run.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context";
        ASSERT_EQ(run.status, 0) << run.err;

        // The same run in-process says where each object lies and in what colour.
        test::HeadlessGame game({.assets = r.assets, .scene = r.scene, .setPrefs = r.prefs, .input = r.input,
                                 .adNetwork = "house", .adSettings = kQuickHouse});
        double now = 0.0;
        for (std::size_t i = 0; i < r.looks.size(); ++i) {
            const Look& look = r.looks[i];
            game.RunSeconds(look.time - now);
            now = look.time;
            const auto image = platform::render::LoadPng(dir / (r.scene + std::to_string(i) + ".png"));
            ASSERT_TRUE(image) << image.error();
            const platform::Scene& scene = look.overlay ? game.engine().overlay() : game.scene();
            bool found = false;
            for (const platform::UiElement& e : platform::LayoutUi(scene, {1280, 720})) {
                if (e.kind != platform::UiElementKind::Image || e.object->Path() != look.path) continue;
                found = true;
                const glm::vec3 colour = glm::vec3(e.color) * 255.0f;
                const glm::vec3 got = Pixel(*image, {e.rect.x + e.rect.width * look.at.x, e.rect.y + e.rect.height * look.at.y});
                EXPECT_TRUE(glm::all(glm::lessThan(glm::abs(got - colour), glm::vec3(45.0f))))
                    << look.path << " expected " << colour.r << "," << colour.g << "," << colour.b << " got " << got.r << ","
                    << got.g << "," << got.b;
            }
            EXPECT_TRUE(found) << look.path << " is not laid out at " << look.time;
        }
    }
}

}  // namespace
