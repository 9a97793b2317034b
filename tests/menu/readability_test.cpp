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

// The see-through panel a label sits on, if any: the nearest filled image at or above it.
const platform::Image* Veil(const platform::GameObject& label) {
    for (const platform::Transform* t = &label.transform(); t; t = t->parent())
        for (const platform::Image* image : t->gameObject().GetComponents<platform::Image>())
            if (image->enabled() && image->sprite.find("border:") == std::string::npos) return image;
    return nullptr;
}

// The luminance of the brightest part of what lies behind a label, from a picture of the set
// without its UI and the see-through panel over it: in columns 8 pixels wide, the median of
// each, so a narrow light panel behind one letter counts.
float BrightestBehind(const platform::render::Image& set, const platform::UiElement& e) {
    const platform::Image* veil = Veil(*e.object);
    const glm::vec3 tint = veil ? glm::vec3(veil->color) : glm::vec3(0.0f);
    const float cover = veil ? veil->color.a : 0.0f;
    float bright = 0.0f;
    const int left = static_cast<int>(e.rect.x), right = static_cast<int>(e.rect.x + e.rect.width);
    for (int x0 = left; x0 < right; x0 += 8) {
        std::vector<float> behind;
        for (int y = static_cast<int>(e.rect.y); y < static_cast<int>(e.rect.y + e.rect.height); ++y)
            for (int x = x0; x < std::min(x0 + 8, right); ++x)
                behind.push_back(test::Luminance(glm::mix(test::Pixel(set, {x, y}) / 255.0f, tint, cover)));
        std::nth_element(behind.begin(), behind.begin() + static_cast<std::ptrdiff_t>(behind.size() / 2), behind.end());
        bright = std::max(bright, behind[behind.size() / 2]);
    }
    return bright;
}

// `script` with the UI switched off for a moment round each of `times`, for pictures of the set alone.
std::string WithoutUiAt(std::string script, const std::vector<double>& times) {
    for (const double t : times)
        script += std::to_string(t - 0.02) + " call /Canvas Canvas SetEnabled false\n" + std::to_string(t + 0.02) +
                  " call /Canvas Canvas SetEnabled true\n";
    return script;
}

// Labels drawn straight over the garage's 3D set, or over a see-through panel, at every screen
// shape: in each of the garage's views (the VIEW arrows) and round a drag of the camera, the set
// behind them, in a picture of it without the UI, must stay dark enough.
TEST(ReadabilityPicture, LabelsOverTheShowroomStandOutFromTheSetBehindThem) {
    struct Run {
        const char* script;
        std::vector<double> times;  // before the ad banner comes
    };
    const Run runs[] = {
        {"0.3 click /Canvas/CameraMove/RightArrow\n0.6 click /Canvas/CameraMove/RightArrow\n", {0.25, 0.55, 0.85}},
        // A quarter turn each (640 pixels a half turn), from over the turntable.
        {"0.1 pointer down 640 450\n0.15 pointer move 960 450\n0.2 pointer up 960 450\n"
         "0.4 pointer down 640 450\n0.45 pointer move 960 450\n0.5 pointer up 960 450\n"
         "0.7 pointer down 640 450\n0.75 pointer move 960 450\n0.8 pointer up 960 450\n",
         {0.35, 0.65, 0.95}},
    };
    for (const Run& run : runs)
        for (const test::ScreenShape& shape : test::kScreenShapes) {
            SCOPED_TRACE(std::string(shape.name) + " " + run.script);
            const auto shots =
                test::Shoot(shape, {"--scene", "Garage", "--seconds", "1.0"}, run.times, WithoutUiAt(run.script, run.times));
            if (shots.size() != run.times.size()) GTEST_SKIP() << "no GL context on this machine";
            test::HeadlessGame game({.scene = "Garage", .input = run.script});
            game.engine().app().SetSafeInsets(shape.insets);
            double now = 0.0;
            int checked = 0;
            for (std::size_t view = 0; view < run.times.size(); ++view) {
                game.RunSeconds(run.times[view] - now);
                now = run.times[view];
                for (const platform::UiElement& e : platform::LayoutUi(game.scene(), shape.size)) {
                    // A control that cannot be pressed now is meant to look faint.
                    if (e.kind != platform::UiElementKind::Text || e.text.empty() || e.disabled || Backing(*e.object)) continue;
                    const float contrast = (test::Luminance(glm::vec3(e.color)) + 0.05f) / (BrightestBehind(shots[view], e) + 0.05f);
                    EXPECT_GE(contrast, test::NeededContrast(e.fontSize * 1080.0f / shape.size.y, e.bold))
                        << e.object->Path() << " in view " << view;
                    ++checked;
                }
            }
            EXPECT_GE(checked, 3) << "the car's name in every view at least";
        }
}

}  // namespace
