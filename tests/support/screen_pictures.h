#pragma once
// Screen shapes and pictures of the UI: the four shapes the game ships for, where each UI
// image is laid out (and in what colour), and whether a rendered picture shows it there.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <gtest/gtest.h>

#include "platform/base/application.h"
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

// Relative luminance and contrast ratio of colours in 0..1, as the web's accessibility
// guidelines define them.
inline float Luminance(glm::vec3 c) {
    auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

inline float Contrast(glm::vec3 a, glm::vec3 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Large bold labels need 3:1 with what lies behind them, the rest 4.5:1; `fontSize` in the
// 1920x1080 layout's units.
inline float NeededContrast(float fontSize, bool bold) { return bold && fontSize >= 32.0f ? 3.0f : 4.5f; }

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

// One part of a window as the layout places it.
struct SeenPart {
    std::string path;
    platform::UiElementKind kind = platform::UiElementKind::Image;
    platform::UiRect rect;  // window pixels
    glm::vec3 colour;       // 0..255, alpha apart
    float alpha = 1.0f;
    std::string text;
    float fontSize = 0.0f;  // in the 1920x1080 layout
    bool bold = false;
    bool centred = false;  // across its rect
};

// A window: its panel and every image and label drawn on it, in drawing order.
struct SeenWindow {
    SeenPart panel;
    std::vector<SeenPart> parts;
    const SeenPart* Find(const std::string& path) const {
        for (const SeenPart& p : parts)
            if (p.path == path) return &p;
        return nullptr;
    }
};

inline SeenWindow SeenWindowOf(const platform::Scene& scene, platform::Vec2 size, const std::string& panel) {
    SeenWindow window;
    for (const platform::UiElement& e : platform::LayoutUi(scene, size)) {
        const std::string path = e.object->Path();
        if (path != panel && path.rfind(panel + "/", 0) != 0) continue;
        SeenPart part{path, e.kind, e.rect, glm::vec3(e.color) * 255.0f, e.alpha * e.color.a, e.text};
        if (const auto* text = e.object->GetComponent<platform::Text>(); text && e.kind == platform::UiElementKind::Text) {
            part.fontSize = text->fontSize;
            part.bold = text->bold;
            const auto a = text->alignment;
            part.centred = a == platform::TextAlignment::UpperCenter || a == platform::TextAlignment::MiddleCenter ||
                           a == platform::TextAlignment::LowerCenter;
        }
        if (path == panel && e.kind == platform::UiElementKind::Image) window.panel = part;
        else window.parts.push_back(part);
    }
    return window;
}

inline int MaxDifference(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = glm::abs(a - b);
    return static_cast<int>(std::max({d.r, d.g, d.b}));
}

// The share of the rect's pixels that show `colour` (within a little).
inline float Coverage(const platform::render::Image& image, const platform::UiRect& rect, glm::vec3 colour) {
    int near = 0, all = 0;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x, ++all)
            if (MaxDifference(Pixel(image, glm::vec2(x, y)), colour) <= 40) ++near;
    return all ? static_cast<float>(near) / static_cast<float>(all) : 0.0f;
}

// The columns of the rect where `colour` shows (within a little): first and last, -1 when none.
inline std::pair<int, int> ColumnsShowing(const platform::render::Image& image, const platform::UiRect& rect, glm::vec3 colour) {
    std::pair<int, int> columns{-1, -1};
    for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x)
        for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y)
            if (MaxDifference(Pixel(image, glm::vec2(x, y)), colour) <= 40) {
                if (columns.first < 0) columns.first = x;
                columns.second = x;
                break;
            }
    return columns;
}

// The colour most of the rect shows.
inline glm::vec3 CommonColour(const platform::render::Image& image, const platform::UiRect& rect) {
    std::map<int, std::pair<int, glm::vec3>> bins;  // 32 levels a channel: count, sum
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x) {
            const glm::vec3 p = Pixel(image, glm::vec2(x, y));
            const glm::ivec3 level = glm::ivec3(p) / 8;
            auto& [count, sum] = bins[(level.r * 32 + level.g) * 32 + level.b];
            ++count;
            sum += p;
        }
    const auto most = std::max_element(bins.begin(), bins.end(),
                                       [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    return most == bins.end() ? glm::vec3(0.0f) : most->second.second / static_cast<float>(most->second.first);
}

// The picture shows the window as the layout places it: the panel inside the safe area, and in
// its own colour wherever none of its parts lies, so nothing else covers it and the screen's
// edge clips none of it; every label drawn, in a colour that stands out from what the picture
// shows behind it, and a button's label with room to spare at the button's sides.
inline void ExpectWindowShows(const platform::render::Image& image, const SeenWindow& window, const ScreenShape& shape) {
    const platform::UiRect& panel = window.panel.rect;
    ASSERT_GT(panel.width, 0.0f) << "no panel laid out";
    const platform::ScreenInsets& in = shape.insets;
    EXPECT_TRUE(panel.x >= in.left - 0.5f && panel.y >= in.top - 0.5f && panel.x + panel.width <= shape.size.x - in.right + 0.5f &&
                panel.y + panel.height <= shape.size.y - in.bottom + 0.5f)
        << window.panel.path << " leaves the safe area";

    const float corner = std::max(0.06f * std::min(panel.width, panel.height), 24.0f);
    const auto onPart = [&](float x, float y) {
        return std::any_of(window.parts.begin(), window.parts.end(), [&](const SeenPart& p) {
            return x >= p.rect.x - 3 && x <= p.rect.x + p.rect.width + 3 && y >= p.rect.y - 3 && y <= p.rect.y + p.rect.height + 3;
        });
    };
    int bare = 0, wrong = 0;
    glm::vec2 firstWrong{-1.0f};
    for (float y = panel.y + 3; y < panel.y + panel.height - 3; y += 5)
        for (float x = panel.x + 3; x < panel.x + panel.width - 3; x += 5) {
            const bool inCorner = (x < panel.x + corner || x > panel.x + panel.width - corner) &&
                                  (y < panel.y + corner || y > panel.y + panel.height - corner);
            if (inCorner || onPart(x, y)) continue;
            ++bare;
            const bool offScreen = x < 0 || y < 0 || x >= static_cast<float>(image.width) || y >= static_cast<float>(image.height);
            if (offScreen || MaxDifference(Pixel(image, {x, y}), window.panel.colour) > 30) {
                if (!wrong++) firstWrong = {x, y};
            }
        }
    EXPECT_GT(bare, 100);
    EXPECT_LE(wrong, bare / 200) << window.panel.path << ": " << wrong << " of " << bare
                                 << " bare points are not the panel's colour, the first at " << firstWrong.x << ","
                                 << firstWrong.y;

    for (const SeenPart& label : window.parts) {
        if (label.kind != platform::UiElementKind::Text || label.text.empty() || label.alpha < 0.75f) continue;
        const float size = label.fontSize * std::min(shape.size.x / 1920.0f, shape.size.y / 1080.0f);
        const float glyphs = Coverage(image, label.rect, label.colour) * label.rect.width * label.rect.height;
        EXPECT_GT(glyphs, 0.1f * size * size) << label.path << " \"" << label.text << "\" is not drawn";
        // A button's label (one filling its button's image) leaves room at the button's sides;
        // its middle rows only, clear of the rounded corners and the edge's smoothing.
        const bool onButton = std::any_of(window.parts.begin(), window.parts.end(), [&](const SeenPart& p) {
            return p.kind == platform::UiElementKind::Image && p.rect.x == label.rect.x && p.rect.y == label.rect.y &&
                   p.rect.width == label.rect.width && p.rect.height == label.rect.height;
        });
        if (label.centred && onButton) {
            const platform::UiRect middle{label.rect.x + 3.0f, label.rect.y + 0.3f * label.rect.height,
                                          label.rect.width - 6.0f, 0.4f * label.rect.height};
            const auto [first, last] = ColumnsShowing(image, middle, label.colour);
            const float margin = 0.05f * label.rect.width;
            EXPECT_TRUE(static_cast<float>(first) >= label.rect.x + margin &&
                        static_cast<float>(last) <= label.rect.x + label.rect.width - margin)
                << label.path << " \"" << label.text << "\" runs to the sides of its button";
        }
        const glm::vec3 behind = CommonColour(image, label.rect);
        EXPECT_GE(Contrast(label.colour / 255.0f, behind / 255.0f), NeededContrast(label.fontSize, label.bold))
            << label.path << " \"" << label.text << "\" on " << behind.r << "," << behind.g << "," << behind.b;
    }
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
        auto image = platform::render::LoadPng(dir / (std::to_string(i) + ".png"));
        EXPECT_TRUE(image) << image.error();
        if (!image) return {};
        EXPECT_EQ(image->width, static_cast<int>(shape.size.x));
        shots.push_back(std::move(*image));
    }
    return shots;
}

}  // namespace test
