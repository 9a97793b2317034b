// UI layout: canvas scaling, RectTransform rects at different window sizes, draw order
// and what the renderer gets for each element.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/layout.h"
#include "ui_rig.h"

using platform::UiElement;
using platform::UiRect;
using platform::Vec2;

namespace {

// Returns the first element of that name, as a reference into the given vector, so the vector must
// outlive its use. Passing a temporary works only when the result is used within the same full
// expression.
const UiElement& ElementOf(const std::vector<UiElement>& elements, const std::string& name) {
    for (const UiElement& e : elements)
        if (e.object->name() == name) return e;
    // Throwing ends the test with the missing name in its message, where a returned reference
    // would have nothing to refer to.
    throw std::runtime_error("no element for " + name);
}

// Many expected rects contain thirds of a pixel, which floats cannot hold exactly, hence a
// tolerance of a hundredth of a pixel.
void ExpectRect(const UiRect& actual, const UiRect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

TEST(CanvasSpace, ScalesTheReferenceLayoutByWidthHeightOrTheirGeometricMean) {
    struct Case {
        Vec2 window;
        float match;
        float scale;
    };
    // The reference is 1920x1080. At 960x2160 the width ratio is 0.5 and the height ratio 2, so
    // match 0 gives 0.5, match 1 gives 2, and match 0.5 gives the square root of 0.5 * 2, which is
    // 1 and not the arithmetic mean of 1.25.
    for (const Case& c : {Case{{1920, 1080}, 0.5f, 1.0f}, Case{{1280, 720}, 0.5f, 2.0f / 3.0f},
                          Case{{960, 2160}, 0.0f, 0.5f}, Case{{960, 2160}, 1.0f, 2.0f},
                          Case{{960, 2160}, 0.5f, 1.0f}, Case{{3840, 1080}, 0.5f, std::sqrt(2.0f)}}) {
        const platform::CanvasSpace space(c.window, c.match);
        EXPECT_NEAR(space.scale(), c.scale, 1e-5f) << c.window.x << "x" << c.window.y << " match " << c.match;
        const UiRect canvas{100.0f, 50.0f, 300.0f, 200.0f};
        // Both conversions are checked against each other, so this catches a mismatch between them
        // but not an error they share; the corner checks below pin the absolute position.
        ExpectRect(space.ToCanvas(space.ToWindow(canvas)), canvas, "round trip");
    }
    // Expand: the whole reference layout fits, whatever the shape.
    for (const Case& c : {Case{{1920, 1080}, 0.0f, 1.0f}, Case{{1440, 1080}, 0.0f, 0.75f}, Case{{2400, 1080}, 0.0f, 1.0f},
                          Case{{1280, 720}, 0.0f, 2.0f / 3.0f}}) {
        // Expand takes the smaller of the two ratios and ignores the match value. The 2400x1080
        // case shows it: the width ratio is 1.25, which match 0 would otherwise pick, yet the
        // scale is 1.
        const platform::CanvasSpace space(c.window, c.match, platform::ScreenMatchMode::Expand);
        EXPECT_NEAR(space.scale(), c.scale, 1e-5f) << c.window.x << "x" << c.window.y << " expand";
    }
    // Canvas y grows up from the bottom, window y down from the top.
    const platform::CanvasSpace space({1920, 1080}, 0.5f);
    // A rect is anchored at its lower edge on the canvas and its upper edge in the window, so its
    // height enters the flip: 1080 - 0 - 50 = 1030. A point has no height, so y 1080 maps straight
    // to 0.
    ExpectRect(space.ToWindow({0.0f, 0.0f, 100.0f, 50.0f}), {0.0f, 1030.0f, 100.0f, 50.0f}, "bottom-left corner");
    EXPECT_EQ(space.ToCanvas(Vec2{0.0f, 1080.0f}), (Vec2{0.0f, 0.0f}));
}

TEST(Layout, RectsFollowAnchorsPivotsAndTheWindow) {
    test::UiRig rig;
    struct Case {
        Vec2 window;
        std::string object;
        UiRect rect;  // window pixels
    };
    const float third = 1.0f / 3.0f;
    // Play is 400x200 units about the centre: 400 * 2/3 is 266.67 pixels wide, starting at 640 -
    // 133.33 = 506.67. Gas keeps 60 units from the right and bottom edges: in portrait, 960 - 240
    // - 60 = 660 and 2160 - 360 - 60 = 1740. Bar stretches with the width, less 50 units on either
    // side.
    for (const Case& c : {
             // 1280x720: one canvas unit is 2/3 of a pixel.
             Case{{1280, 720}, "Play", {506.0f + 2 * third, 293.0f + third, 266.0f + 2 * third, 133.0f + third}},
             Case{{1280, 720}, "Label", {506.0f + 2 * third, 293.0f + third, 266.0f + 2 * third, 133.0f + third}},
             Case{{1280, 720}, "Bar", {33.0f + third, 0.0f, 1213.0f + third, 80.0f}},
             Case{{1280, 720}, "Gas", {1080.0f, 440.0f, 160.0f, 240.0f}},
             Case{{1280, 720}, "SteerLeft", {40.0f, 520.0f, 160.0f, 160.0f}},
             Case{{1280, 720}, "Shade", {0.0f, 0.0f, 1280.0f, 720.0f}},
             // A portrait 960x2160: scale 1, and the canvas is 960x2160 units.
             Case{{960, 2160}, "Play", {280.0f, 980.0f, 400.0f, 200.0f}},
             Case{{960, 2160}, "Bar", {50.0f, 0.0f, 860.0f, 120.0f}},
             Case{{960, 2160}, "Gas", {660.0f, 1740.0f, 240.0f, 360.0f}},
             Case{{960, 2160}, "SteerLeft", {60.0f, 1860.0f, 240.0f, 240.0f}},
         }) {
        // One rig serves all the cases because the window size is an argument of the layout. The
        // temporary element list lives until ExpectRect returns, so reading the rect from it is
        // valid.
        ExpectRect(ElementOf(platform::LayoutUi(rig.scene(), c.window), c.object).rect, c.rect,
                   c.object + " at " + std::to_string(static_cast<int>(c.window.x)) + "x" + std::to_string(static_cast<int>(c.window.y)));
    }
}

TEST(Layout, LocalScaleScalesASubtreeAboutItsPivot) {
    test::UiRig rig;
    // At 1920x1080 the canvas scale is 1, so only the local scale acts: 400 * 1.5 = 600 wide and
    // 200 * 0.5 = 100 high, starting at 960 - 300 = 660 and 540 - 50 = 490.
    rig.Object("/Canvas/Play").transform().SetLocalScale({1.5f, 0.5f, 1.0f});
    const auto elements = platform::LayoutUi(rig.scene(), {1920, 1080});
    // 400x200 about its centre (960, 540), the label with it.
    ExpectRect(ElementOf(elements, "Label").rect, {660.0f, 490.0f, 600.0f, 100.0f}, "label");
    // 48 units * 0.5 = 24; the horizontal 1.5 plays no part.
    EXPECT_FLOAT_EQ(ElementOf(elements, "Label").fontSize, 24.0f) << "text follows the vertical scale";
}

TEST(Layout, ElementsComeInDrawOrderWithWhatTheRendererNeeds) {
    test::UiRig rig;
    rig.Object("/Canvas/Bar").SetActive(false);
    const auto elements = platform::LayoutUi(rig.scene(), {1280, 720});
    std::vector<std::string> order;
    for (const UiElement& e : elements) order.push_back(e.object->name());
    // Label follows Play because a parent is drawn before its children, and Shade comes last
    // because its canvas sorts above the other.
    EXPECT_THAT(order, ::testing::ElementsAre("Play", "Label", "Locked", "Gas", "SteerLeft", "Shade"))
        << "canvases by sorting order, then depth first; inactive objects are left out";

    const UiElement& label = ElementOf(elements, "Label");
    EXPECT_EQ(label.kind, platform::UiElementKind::Text);
    EXPECT_EQ(label.text, "Play");
    EXPECT_FLOAT_EQ(label.fontSize, 32.0f) << "48 canvas units at 2/3";
    EXPECT_EQ(ElementOf(elements, "Play").sprite, "shape:roundedBox");
    EXPECT_FALSE(ElementOf(elements, "Play").disabled);
    // Locked is still laid out and drawn; being not interactable only sets this flag for the
    // renderer.
    EXPECT_TRUE(ElementOf(elements, "Locked").disabled);

    const UiElement& shade = ElementOf(elements, "Shade");
    EXPECT_FLOAT_EQ(shade.alpha, 0.25f) << "group alphas multiply";
    EXPECT_FALSE(shade.raycastTarget) << "a group above lets raycasts through";
    EXPECT_TRUE(ElementOf(elements, "Gas").raycastTarget);
}

}  // namespace
