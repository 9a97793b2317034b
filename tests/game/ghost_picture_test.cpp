// A career level with its ghost, drawn by the real renderer in an offscreen or Xvfb window:
// the same frame with ghosts on and off differs only where the ghost drives, ahead of the car,
// and there only as a see-through tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/log.h"
#include "platform/prefs/ghost_store.h"
#include "platform/render/png_io.h"
#include "platform/vehicle/vehicle.h"
#include "support/autopilot.h"
#include "support/test_support.h"

namespace {

using platform::render::Image;

int Largest(glm::ivec3 v) { return std::max({v.x, v.y, v.z}); }

glm::ivec3 Pixel(const Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

TEST(GhostPicture, TheGhostDrivesAheadSeeThroughAndCastsNothing) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::TempDir dir;
    // The autopilot's win of level 1 leaves the ghost.
    platform::GhostStore::Record ghost;
    {
        test::HeadlessGame game({.scene = "City", .setPrefs = {"CurrentScene=text:Levels"}});
        game.RunFrames(1);
        ASSERT_EQ(test::DriveLevel(game.engine(), [&] { game.RunFrames(1); }), platform::vehicle::LevelResult::Won);
        const auto record = platform::GhostStore(game.prefs(), game.engine().log()).Load(0);
        ASSERT_TRUE(record);
        ghost = *record;
    }
    // The next attempt, the player waiting at the start, with ghosts shown and with them off.
    std::ostringstream quiet;
    platform::Log log(quiet);
    std::vector<Image> shots;
    for (const bool shown : {true, false}) {
        const auto store = dir / (shown ? "on.db" : "off.db");
        const auto picture = dir / (shown ? "on.png" : "off.png");
        {
            auto prefs = platform::PreferenceStore::Open(store, log);
            platform::GhostStore ghosts(prefs, log);
            ghosts.Save(ghost);
            ghosts.SetEnabled(shown);
        }
        const auto run = test::RunGame({"--scene", "City", "--set-pref", "CurrentScene=text:Levels", "--set-pref",
                                        "ControlsHintSeen=int:1", "--prefs", store.string(),
                                        "--window", "640x360", "--fixed-dt", "0.0166667", "--seconds", "2.6", "--screenshot",
                                        "2.5:" + picture.string()});
        if (run.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context here";
        ASSERT_EQ(run.status, 0) << run.err;
        auto image = platform::render::LoadPng(picture);
        ASSERT_TRUE(image) << image.error();
        shots.push_back(std::move(*image));
    }
    const Image& on = shots[0];
    const Image& off = shots[1];
    ASSERT_EQ(on.width, off.width);

    int changed = 0, left = on.width, right = 0, top = on.height, bottom = 0;
    long long change = 0;
    for (int y = 0; y < on.height; ++y)
        for (int x = 0; x < on.width; ++x) {
            const glm::ivec3 d = glm::abs(Pixel(on, x, y) - Pixel(off, x, y));
            if (Largest(d) <= 24) continue;
            ++changed;
            change += Largest(d);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GT(changed, 400) << "the ghost shows";
    EXPECT_LT(changed, on.width * on.height / 40) << "and nothing else changes";
    // Ahead of the player's car (which stands in the lower middle of the frame) and on the road.
    EXPECT_LT(bottom, 165);
    EXPECT_GT(left, 250);
    EXPECT_LT(right, 390);
    // See-through: the road and the bay show through it.
    EXPECT_LT(change / std::max(changed, 1), 110);
}

}  // namespace
