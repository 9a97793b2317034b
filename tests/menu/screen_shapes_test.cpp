// The garage's controls and windows, the driving controls and the finish window at the four
// screen shapes we ship for, with a notch on the tall ones: nothing overlaps, and everything
// stays inside the safe part of the screen.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/popup.h"
#include "platform/ui/layout.h"
#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

using Shape = test::ScreenShape;
const auto& kShapes = test::kScreenShapes;

// Maps each object's path to the rectangle of its first image, in pixels of a window of the given
// size. Text elements are left out, and so is anything the layout does not return, so a missing
// path means that no image was laid out there. The window must be the shape whose insets were
// given to the application, or the layout and the safe area will not belong together.
std::map<std::string, platform::UiRect> Rects(platform::Scene& scene, platform::Vec2 window) {
    std::map<std::string, platform::UiRect> rects;
    for (const platform::UiElement& e : platform::LayoutUi(scene, window))
        if (e.kind == platform::UiElementKind::Image && !rects.contains(e.object->Path())) rects[e.object->Path()] = e.rect;
    return rects;
}

// The comparisons are strict, so rectangles that only touch do not overlap: one from x 0 to 100
// and one starting at 100 are apart.
bool Overlap(const platform::UiRect& a, const platform::UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Each of `paths` is laid out, inside the safe rect, and overlaps none of the others.
void ExpectApart(const std::map<std::string, platform::UiRect>& rects, const std::vector<std::string>& paths,
                 const Shape& shape) {
    // Screen coordinates start at the top left. On a screen 2400 wide with a left inset of 90 and
    // none on the right, the safe part starts at 90 and is 2310 wide.
    const platform::UiRect safe{shape.insets.left, shape.insets.top,
                                shape.size.x - shape.insets.left - shape.insets.right,
                                shape.size.y - shape.insets.top - shape.insets.bottom};
    // Each pair is compared once. Nesting is not known here, so a parent and its child in one list
    // count as overlapping; callers check a panel in a list of its own.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto a = rects.find(paths[i]);
        // A failed ASSERT leaves this helper only: the remaining paths go unchecked, but the
        // calling test carries on.
        ASSERT_NE(a, rects.end()) << paths[i] << " is not laid out at " << shape.name;
        const platform::UiRect& r = a->second;
        // Half a pixel of slack on each side absorbs rounding in the scaled layout.
        EXPECT_TRUE(r.x >= safe.x - 0.5f && r.y >= safe.y - 0.5f && r.x + r.width <= safe.x + safe.width + 0.5f &&
                    r.y + r.height <= safe.y + safe.height + 0.5f)
            << paths[i] << " leaves the safe area at " << shape.name;
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            auto b = rects.find(paths[j]);
            // A missing second path is passed over here, since the outer loop reports it when it
            // gets there.
            if (b != rects.end()) {
                EXPECT_FALSE(Overlap(r, b->second)) << paths[i] << " overlaps " << paths[j] << " at " << shape.name;
            }
        }
    }
}

// The dim behind a window covers the whole screen, the notch and the corners too.
void ExpectWholeScreen(const std::map<std::string, platform::UiRect>& rects, const std::string& path, const Shape& shape) {
    auto it = rects.find(path);
    ASSERT_NE(it, rects.end()) << path << " is not laid out at " << shape.name;
    const platform::UiRect& r = it->second;
    // Measured against the full screen size, not the safe area, and the dim may reach past the
    // edges.
    EXPECT_TRUE(r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= shape.size.x - 0.5f && r.y + r.height >= shape.size.y - 0.5f)
        << path << " leaves part of the screen undimmed at " << shape.name;
}

TEST(ScreenShapes, GarageControlsStayApartAndClearOfTheNotch) {
    // Controls expected whichever car is on show. The play button is added below for the first car
    // only, as a locked car has the buy button to offer instead.
    const std::vector<std::string> always = {"/Canvas/TopBar/Dollars", "/Canvas/LeftArrow", "/Canvas/RightArrow",
                                             "/Canvas/PaintPicker", "/Canvas/CameraMove", "/Canvas/CarDots/Dot0",
                                             "/Canvas/Windows/SettingsButton", "/Canvas/Windows/RateUsButton"};
    for (const Shape& shape : kShapes) {
        test::HeadlessGame game({.scene = "Garage"});
        // The insets go in before the frames run, so the layout measured below already makes room
        // for the notch.
        game.engine().app().SetSafeInsets(shape.insets);
        game.RunFrames(2);
        std::vector<std::string> owned = always;
        owned.push_back("/Canvas/Windows/PlayButton");
        ExpectApart(Rects(game.scene(), shape.size), owned, shape);

        // On a fresh install the second car is not owned, so one step to the right brings up the
        // lock.
        ASSERT_TRUE(game.Get<platform::Button>("/Canvas/RightArrow")->Press());
        game.RunFrames(2);
        const auto rects = Rects(game.scene(), shape.size);
        ExpectApart(rects, {"/Canvas/Lock", "/Canvas/PaintPicker", "/Canvas/LeftArrow", "/Canvas/RightArrow"}, shape);
        // The buy button is a child of the lock, so it is held against the paint picker in a
        // separate call.
        ExpectApart(rects, {"/Canvas/Lock/BuyButton", "/Canvas/PaintPicker"}, shape);
    }
}

TEST(ScreenShapes, GarageWindowsKeepTheirPartsApartAndInsideAtEveryShape) {
    struct Window {
        std::string path;
        std::vector<std::string> parts;  // below its panel
    };
    std::vector<std::string> tiles;
    for (int level = 1; level <= 10; ++level) tiles.push_back("Grid/Level" + std::to_string(level));
    // Builds the names of everything that can be pressed in the settings window: Close, three rows
    // of two, three control types and two rows of four, 18 in all.
    std::vector<std::string> switches = {"Close"};
    for (const char* row : {"Sound", "LightShafts", "Ghost"})
        for (const char* option : {"On", "Off"}) switches.push_back(std::string(row) + "/" + option);
    for (const char* option : {"Steer", "Arrows", "Keys"}) switches.push_back(std::string("Controls/") + option);
    for (const char* row : {"Music", "Effects"})
        for (const char* option : {"Off", "Low", "Mid", "Full"}) switches.push_back(std::string(row) + "/" + option);
    const Window windows[] = {{"/Canvas/Windows/LevelsWindow", tiles}, {"/Canvas/Windows/SettingsWindow", switches}};

    for (const Shape& shape : kShapes) {
        test::HeadlessGame game({.scene = "Garage"});
        game.engine().app().SetSafeInsets(shape.insets);
        game.RunFrames(2);
        // One window at a time: each is opened, given a frame, measured and closed again before
        // the next.
        for (const Window& window : windows) {
            auto* popUp = game.Get<Kelvaro::PopUp>(window.path);
            ASSERT_TRUE(popUp) << window.path;
            popUp->EnablePopUp();
            game.RunFrames(1);
            const auto rects = Rects(game.scene(), shape.size);
            ExpectWholeScreen(rects, window.path, shape);
            const std::string panelPath = window.path + "/Panel";
            std::vector<std::string> parts;
            // The parts are named below the panel, while the layout's rectangles are keyed by full
            // path.
            for (const std::string& part : window.parts) parts.push_back(panelPath + "/" + part);
            ExpectApart(rects, parts, shape);
            ExpectApart(rects, {panelPath}, shape);
            // Unlike find, at() throws for a path that was not laid out, which ends the test here.
            const platform::UiRect panel = rects.at(panelPath);
            for (const std::string& part : parts) {
                const platform::UiRect r = rects.at(part);
                // No slack here, but a part may share an edge with its panel.
                EXPECT_TRUE(r.x >= panel.x && r.x + r.width <= panel.x + panel.width && r.y >= panel.y &&
                            r.y + r.height <= panel.y + panel.height)
                    << part << " spills out of the window at " << shape.name;
            }
            popUp->DisablePopUp();
            game.RunFrames(1);
        }
    }
}

// Both kinds of steering are checked at each shape, each in a game of its own because the control
// type comes from the stored prefs. The two end windows are then measured in the first of these
// games.
TEST(ScreenShapes, DrivingControlsAndTheFinishAndFailureWindowsFitEveryShape) {
    const std::string controls = "/DrivingControls/";
    for (const Shape& shape : kShapes) {
        // ControlType 1 puts the arrows on screen, where the second game leaves the key out and
        // gets the wheel.
        test::HeadlessGame game({.scene = "City", .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:0", "ControlType=int:1"}});
        game.engine().app().SetSafeInsets(shape.insets);
        game.RunFrames(3);
        ExpectApart(Rects(game.scene(), shape.size),
                    {controls + "Arrows/Left", controls + "Arrows/Right", controls + "Pedals/Gas", controls + "Pedals/Brake",
                     controls + "Pedals/Handbrake", controls + "PauseButton", controls + "CameraButton",
                     controls + "FlipButton", controls + "Status"},
                    shape);
        // The default control type steers with the wheel instead of the arrows.
        test::HeadlessGame wheel({.scene = "City", .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:0"}});
        wheel.engine().app().SetSafeInsets(shape.insets);
        wheel.RunFrames(3);
        // The same list with the wheel in place of the two arrows; the pedals and buttons must
        // stay clear of either.
        ExpectApart(Rects(wheel.scene(), shape.size),
                    {controls + "Wheel", controls + "Pedals/Gas", controls + "Pedals/Brake", controls + "Pedals/Handbrake",
                     controls + "PauseButton", controls + "CameraButton", controls + "FlipButton", controls + "Status"},
                    shape);

        // The finish and failure windows: dimming the whole screen, their panel and buttons inside the safe area.
        for (const auto& [path, buttons] : {std::pair{"/Canvas/LevelFinished", std::vector<std::string>{"NextButton", "GarageButton"}},
                                            std::pair{"/Canvas/LevelFailed", std::vector<std::string>{"RetryButton", "GarageButton"}}}) {
            platform::GameObject* window = game.Object(path);
            ASSERT_TRUE(window);
            // Switched on directly, so no drive has to be finished or failed to see the window.
            window->SetActive(true);
            game.RunFrames(1);
            const auto rects = Rects(game.scene(), shape.size);
            // The pair holds path as a plain C string, so it has to become a std::string before
            // anything can be added to it.
            const std::string panel = std::string(path) + "/Panel";
            ExpectWholeScreen(rects, path, shape);
            ExpectApart(rects, {panel}, shape);
            // The panel was checked alone just above, because its buttons lie within it and would
            // count as overlapping.
            ExpectApart(rects, {panel + "/" + buttons[0], panel + "/" + buttons[1]}, shape);
            // Hidden again so that the failure window is measured without the finish window.
            window->SetActive(false);
        }
    }
}

}  // namespace
