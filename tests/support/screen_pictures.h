#pragma once
// Screen shapes and pictures of the UI: the four shapes the game ships for, where each UI
// image is laid out (and in what colour), and whether a rendered picture shows it there.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/render/image.h"
#include "platform/render/png_io.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace test {

struct ScreenShape {
    const char* name;
    const char* window;    // as --window
    platform::Vec2 size;
    const char* safeArea;  // as --safe-area
    platform::ScreenInsets insets;
};

// 16:9, 4:3, and the tall phones (19.5:9, 20:9) in landscape with a notch on the left (and, on
// the longest, rounded corners).
inline const ScreenShape kScreenShapes[] = {
    {"16:9", "1280x720", {1280, 720}, "0,0,0,0", {}},
    {"4:3", "960x720", {960, 720}, "0,0,0,0", {}},
    {"19.5:9", "1560x720", {1560, 720}, "64,0,0,0", {64, 0, 0, 0}},
    {"20:9", "1600x720", {1600, 720}, "72,0,24,16", {72, 0, 24, 16}},
};

struct SeenImage {
    platform::UiRect rect;  // window pixels
    glm::vec3 colour;       // 0..255
    float alpha = 1.0f;     // its colour's alpha times its groups'
};

// The enabled, mostly opaque images of `scene` by object path, as a window of `size` lays
// them out.
inline std::map<std::string, SeenImage> SeenImages(const platform::Scene& scene, platform::Vec2 size) {
    std::map<std::string, SeenImage> seen;
    for (const platform::UiElement& e : platform::LayoutUi(scene, size))
        if (e.kind == platform::UiElementKind::Image && e.alpha * e.color.a > 0.75f && !e.disabled)
            seen[e.object->Path()] = {e.rect, glm::vec3(e.color) * 255.0f, e.alpha * e.color.a};
    return seen;
}

inline glm::vec3 Pixel(const platform::render::Image& image, glm::vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, image.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// Whether the picture shows the object's colour a little inside its top-left corner (clear of a
// centred label): as it is, or over whatever lies behind a see-through one.
inline ::testing::AssertionResult Shows(const platform::render::Image& image, const std::map<std::string, SeenImage>& seen,
                                        const std::string& path) {
    auto it = seen.find(path);
    if (it == seen.end()) return ::testing::AssertionFailure() << path << " is not laid out";
    const auto& [rect, colour, alpha] = it->second;
    const glm::vec3 got = Pixel(image, {rect.x + rect.width * 0.1f, rect.y + rect.height * 0.25f});
    const glm::vec3 low = colour * alpha - 45.0f, high = colour * alpha + (1.0f - alpha) * 255.0f + 45.0f;
    if (glm::all(glm::greaterThan(got, low)) && glm::all(glm::lessThan(got, high))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " expected colour " << colour.r << "," << colour.g << "," << colour.b
                                         << " got " << got.r << "," << got.g << "," << got.b;
}

// Runs the game in a window of `shape` (SDL's offscreen driver draws any size, whatever a
// display's screen holds) with `args` and the scripted input `script`, and returns the pictures
// drawn at `times`; none when this machine has no GL context.
inline std::vector<platform::render::Image> Shoot(const ScreenShape& shape, std::vector<std::string> args,
                                                  const std::vector<double>& times, const std::string& script) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TempDir dir;
    WriteFile(dir / "input.txt", script);
    args.insert(args.end(), {"--fixed-dt", "0.0166667", "--window", shape.window, "--safe-area", shape.safeArea, "--prefs",
                             (dir / "p.db").string(), "--input", (dir / "input.txt").string()});
    for (std::size_t i = 0; i < times.size(); ++i)
        args.insert(args.end(), {"--screenshot", std::to_string(times[i]) + ":" + (dir / (std::to_string(i) + ".png")).string()});
    const ProcessResult run = RunGame(args);
    std::vector<platform::render::Image> shots;
    if (run.err.find("Cannot open the game window") != std::string::npos) return shots;
    EXPECT_EQ(run.status, 0) << run.err;
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::string error;
        auto image = platform::render::LoadPng(dir / (std::to_string(i) + ".png"), error);
        EXPECT_TRUE(image) << error;
        if (!image) return {};
        EXPECT_EQ(image->width, static_cast<int>(shape.size.x));
        shots.push_back(std::move(*image));
    }
    return shots;
}

}  // namespace test
