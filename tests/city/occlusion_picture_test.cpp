// What the buildings hide is left out of the chase camera's view, and the city must look
// exactly the same for it: the same drive through the real renderer, with occlusion culling on
// and off, gives the same pictures, byte for byte, while far fewer things are drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/render/png_io.h"
#include "support/test_support.h"

namespace {

// Down the street, round a corner and on beside the buildings, where they hide most.
constexpr const char* kDrive =
    "0.3 key down up\n"
    "1.8 key down left\n"
    "2.6 key up left\n"
    "3.4 key down right\n"
    "4.0 key up right\n";
// Seconds into the run, each between two key events of the drive or after the last. All must fall
// before the 4.6 seconds at which the run ends, or a picture is missing.
const std::vector<double> kShots = {0.5, 1.5, 2.5, 3.5, 4.5};

// Takes the first "name=number" in the output. A missing figure gives -1, which no real count can
// be, so a check for exactly 0 or for more than 100 fails on it.
double Stat(const std::string& out, const std::string& name) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(name + "=([0-9.]+)")) ? std::stod(m[1]) : -1.0;
}

// Left at its defaults, it means that the game window could not open.
struct Drive {
    std::vector<platform::render::Image> shots;
    double triangles = 0.0, occluded = 0.0;
};

TEST(OcclusionPicture, TheCityLooksTheSameWithWhatBuildingsHideLeftOut) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::TempDir dir;
    test::WriteFile(dir / "drive.txt", kDrive);
    std::string city = test::ReadFile(test::AssetsDir() / "scenes" / "City.json");
    // Matched as plain text, spacing included. The new field goes right after it, inside the same
    // JSON object, so the copied scene differs from the real one in that setting alone.
    const std::string settings = "\"type\": \"RenderSettings\", ";
    const std::size_t at = city.find(settings);
    ASSERT_NE(at, std::string::npos) << "the city has render settings";
    city.insert(at + settings.size(), "\"occlusionCulling\": false, ");
    const std::filesystem::path withoutOcclusion = test::AssetsWithScene(dir, "City.json", city);

    for (const char* mode : {"Levels", "City"}) {
        SCOPED_TRACE(mode);
        // The name keeps each run's preferences and pictures apart in the shared directory:
        // "Levels-on" gives Levels-on.db and Levels-on0.png to Levels-on4.png.
        const auto run = [&](const std::filesystem::path& assets, const std::string& name) {
            std::vector<std::string> args{"--scene", "City", "--assets", assets.string(), "--fixed-dt", "0.0166667",
                                          "--seconds", "4.6", "--prefs", (dir / (name + ".db")).string(), "--set-pref",
                                          std::string("CurrentScene=text:") + mode, "--input",
                                          (dir / "drive.txt").string(), "--stats"};
            for (std::size_t n = 0; n < kShots.size(); ++n) {
                args.push_back("--screenshot");
                args.push_back(std::to_string(kShots[n]) + ":" + (dir / (name + std::to_string(n) + ".png")).string());
            }
            const test::ProcessResult result = test::RunGame(args);
            Drive out;
            // Checked before the exit status, so that a machine without a display skips the test
            // instead of failing it.
            if (result.err.find("Cannot open the game window") != std::string::npos) return out;
            EXPECT_EQ(result.status, 0) << result.err;
            out.triangles = Stat(result.out, "triangles_mean");
            out.occluded = Stat(result.out, "objects_occluded_mean");
            for (std::size_t n = 0; n < kShots.size(); ++n) {
                auto image = platform::render::LoadPng(dir / (name + std::to_string(n) + ".png"));
                // ASSERT_TRUE cannot be used in a lambda that returns a value. A picture that
                // fails to load leaves the list short, and the size checks after the runs stop the
                // test there.
                EXPECT_TRUE(image) << image.error();
                if (image) out.shots.push_back(std::move(*image));
            }
            return out;
        };
        const Drive on = run(test::AssetsDir(), std::string(mode) + "-on");
        // A run that started but printed no figures has -1 triangles, so it goes on to fail below
        // and is not skipped.
        if (on.shots.empty() && on.triangles == 0.0) GTEST_SKIP() << "no GL context";
        const Drive off = run(withoutOcclusion, std::string(mode) + "-off");
        ASSERT_EQ(on.shots.size(), kShots.size());
        ASSERT_EQ(off.shots.size(), kShots.size());
        for (std::size_t n = 0; n < kShots.size(); ++n) {
            const std::vector<std::uint8_t>& a = on.shots[n].rgba;
            const std::vector<std::uint8_t>& b = off.shots[n].rgba;
            ASSERT_EQ(a.size(), b.size());
            std::size_t differ = 0;
            // Four bytes a pixel: a pixel counts once however many of its colours differ, and
            // alpha is not compared.
            for (std::size_t i = 0; i < a.size(); i += 4)
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differ;
            EXPECT_EQ(differ, 0u) << "pixels that differ at " << kShots[n] << " s";
        }
        EXPECT_GT(on.occluded, 100.0) << "the buildings hide things";
        EXPECT_EQ(off.occluded, 0.0);
        EXPECT_LT(on.triangles, off.triangles * 0.75);
    }
}

}  // namespace
