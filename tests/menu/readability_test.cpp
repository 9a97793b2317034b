// Every label of the garage, the city's windows and the driving controls is readable on a phone at
// arm's length: big enough in the 1920x1080 layout, and in enough contrast with the panel it sits on.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/test_support.h"

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
float Luminance(const platform::Color& c) {
    auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

float Contrast(const platform::Color& a, const platform::Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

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
            // Large bold labels need 3:1, the rest 4.5:1.
            const float needed = text->bold && text->fontSize >= 32.0f ? 3.0f : 4.5f;
            EXPECT_GE(Contrast(text->color, panel->color), needed) << where << " on its panel";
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

}  // namespace
