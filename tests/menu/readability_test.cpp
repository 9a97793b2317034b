// Every label of the garage, the city's windows and the driving controls is readable on a phone at
// arm's length: big enough in the 1920x1080 layout, and in enough contrast with the panel it sits on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

// The colour behind a label: the nearest image at or above it that is mostly opaque and
// filled (an outline leaves the panel below showing through).
const platform::Image* Backing(const platform::GameObject& label) {
    for (const platform::Transform* t = &label.transform(); t; t = t->parent()) {
        for (const platform::Image* image : t->gameObject().GetComponents<platform::Image>())
            if (image->enabled() && image->color.a >= 0.7f && image->sprite.find("border:") == std::string::npos)
                return image;
    }
    return nullptr;
}

// Every label under `object`, in windows shown or not.
void ExpectReadable(const platform::GameObject& object, const std::string& scene, int& labels) {
    for (const platform::Text* text : object.GetComponents<platform::Text>()) {
        ++labels;
        const std::string where = scene + " " + object.Path();
        EXPECT_GE(text->fontSize, 32.0f) << where << " is too small to read on a phone";
        if (const platform::Image* panel = Backing(object)) {
            EXPECT_GE(test::Contrast(glm::vec3(text->color), glm::vec3(panel->color)),
                      test::NeededContrast(text->fontSize, text->bold))
                << where << " on its panel";
        }
    }
    for (const platform::Transform* child : object.transform().children()) ExpectReadable(child->gameObject(), scene, labels);
}

void ExpectReadable(const platform::GameObject* root, const std::string& scene) {
    ASSERT_TRUE(root) << scene;
    int labels = 0;
    ExpectReadable(*root, scene, labels);
    EXPECT_GT(labels, 5) << scene;
}

TEST(Readability, GarageLabelsAreBigEnoughAndStandOutFromTheirPanels) {
    test::HeadlessGame game({.scene = "Garage"});
    game.RunFrames(2);
    ExpectReadable(game.Object("/Canvas"), "Garage");
}

TEST(Readability, CityWindowsAndDrivingControlsAreBigEnoughAndStandOutFromTheirPanels) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(2);
    ExpectReadable(game.Object("/Canvas"), "City");
    ExpectReadable(game.Object("/DrivingControls"), "City");
}

// The luminance of the brightest part of the picture behind a label that is not its glyphs:
// in columns 8 pixels wide, the median of each, so glyph edges do not count and a narrow light
// panel behind one letter does.
float BrightestBehind(const platform::render::Image& shot, const platform::UiElement& e) {
    float bright = 0.0f;
    const int left = static_cast<int>(e.rect.x), right = static_cast<int>(e.rect.x + e.rect.width);
    for (int x0 = left; x0 < right; x0 += 8) {
        std::vector<float> behind;
        for (int y = static_cast<int>(e.rect.y); y < static_cast<int>(e.rect.y + e.rect.height); ++y)
            for (int x = x0; x < std::min(x0 + 8, right); ++x) {
                const glm::vec3 seen = test::Pixel(shot, {x, y}) / 255.0f;
                if (test::Contrast(seen, glm::vec3(e.color)) > 1.5f) behind.push_back(test::Luminance(seen));
            }
        if (behind.size() < 16) continue;
        std::nth_element(behind.begin(), behind.begin() + static_cast<std::ptrdiff_t>(behind.size() / 2), behind.end());
        bright = std::max(bright, behind[behind.size() / 2]);
    }
    return bright;
}

// Labels drawn straight over the garage's 3D set, or over a see-through panel, in each of the
// garage's views (the VIEW arrows) at every screen shape: the set behind them, in the picture,
// must stay dark enough.
TEST(Readability, LabelsOverTheShowroomStandOutFromTheSetBehindThem) {
    const char* const script =
        "0.3 click /Canvas/CameraMove/RightArrow\n"
        "0.6 click /Canvas/CameraMove/RightArrow\n";
    const std::vector<double> times = {0.25, 0.55, 0.85};  // before the ad banner comes
    for (const test::ScreenShape& shape : test::kScreenShapes) {
        SCOPED_TRACE(shape.name);
        const auto shots = test::Shoot(shape, {"--scene", "Garage", "--seconds", "0.9"}, times, script);
        if (shots.size() != times.size()) GTEST_SKIP() << "no GL context on this machine";
        test::HeadlessGame game({.scene = "Garage", .input = script});
        game.engine().app().SetSafeInsets(shape.insets);
        double now = 0.0;
        int checked = 0;
        for (std::size_t view = 0; view < times.size(); ++view) {
            game.RunSeconds(times[view] - now);
            now = times[view];
            for (const platform::UiElement& e : platform::LayoutUi(game.scene(), shape.size)) {
                if (e.kind != platform::UiElementKind::Text || e.text.empty() || Backing(*e.object)) continue;
                const float contrast = (test::Luminance(glm::vec3(e.color)) + 0.05f) / (BrightestBehind(shots[view], e) + 0.05f);
                const float needed = e.bold && e.fontSize >= 32.0f * shape.size.y / 1080.0f ? 3.0f : 4.5f;
                EXPECT_GE(contrast, needed) << e.object->Path() << " in view " << view;
                ++checked;
            }
        }
        EXPECT_GE(checked, 3) << "the car's name in every view at least";
    }
}

}  // namespace
