// Garage controls that show what is stored: the settings switches, the paint picker's ring and
// the carousel's dots, in the real garage.
#include <gtest/gtest.h>

#include "core/popup.h"
#include "menu/garage_windows_fixture.h"
#include "menu/window_state.h"
#include "platform/prefs/ghost_store.h"
#include "platform/ui/rect_transform.h"

namespace {

using Kelvaro::Menu::ChoiceMarks;
using test::WindowsGarage;

// A path for the fixture's Get and Press, which start at the windows; garage.game needs the full
// path from /Canvas.
const std::string kSettings = "/SettingsWindow/Panel/";
// An option counts as selected only when its sprite is exactly this string.
const std::string kFilled = "shape:roundedBox size:128 radius:32";

// One line of the settings window: the row's object name below the panel and the names of its
// option buttons.
struct Row {
    std::string row;
    std::vector<std::string> options;
};

// The first frame lets the garage start before the window is opened, and the second lets the marks
// catch up with what is stored. Anything a test wants to find already stored must be written
// before this call.
void OpenSettings(WindowsGarage& garage) {
    garage.game.RunFrames(1);
    garage.Get<Kelvaro::PopUp>("/SettingsWindow")->EnablePopUp();
    garage.game.RunFrames(1);
}

// Which option of each row looks selected: only that one is filled.
void ExpectMarked(WindowsGarage& garage, const Row& row, const std::string& marked, const std::string& why) {
    // Works both ways: the marked option must be filled and the others must not. An empty name
    // matches no option, so it demands that none is filled.
    for (const std::string& option : row.options) {
        const auto* image = garage.Get<platform::Image>(kSettings + row.row + "/" + option);
        ASSERT_TRUE(image) << option;
        EXPECT_EQ(image->sprite == kFilled, option == marked) << why << ": " << row.row << "/" << option;
    }
}

TEST(ChoiceMarks, SettingsShowTheStoredSwitchesAndFollowEveryClick) {
    const Row sound{"Sound", {"On", "Off"}};
    const Row shafts{"LightShafts", {"On", "Off"}};
    const Row controls{"Controls", {"Steer", "Arrows", "Keys"}};
    // Kept in the ghost store, where --ghosts keeps it.
    const Row ghost{"Ghost", {"On", "Off"}};
    // Stored as floats; a volume between the steps marks the nearest.
    const Row music{"Music", {"Off", "Low", "Mid", "Full"}};
    const Row effects{"Effects", {"Off", "Low", "Mid", "Full"}};

    {
        // Each block has a garage of its own, so nothing stored in one reaches the next.
        WindowsGarage garage;
        OpenSettings(garage);
        ExpectMarked(garage, sound, "On", "fresh install");  // the first drive is heard
        ExpectMarked(garage, shafts, "Off", "fresh install");
        ExpectMarked(garage, controls, "Steer", "fresh install");
        ExpectMarked(garage, ghost, "On", "fresh install");
        ExpectMarked(garage, music, "Full", "fresh install");
        ExpectMarked(garage, effects, "Full", "fresh install");
    }
    {
        // Only 3 is on; a stored control type the window has no button for marks none.
        WindowsGarage garage(
            {"AmbientSound=int:3", "Shaft=int:5", "ControlType=int:7", "MusicVolume=float:0.3", "EffectsVolume=float:9"});
        // Written through the ghost store itself, and before the window opens, so that the window
        // has to read it.
        platform::GhostStore(garage.game.prefs(), garage.game.engine().log()).SetEnabled(false);
        OpenSettings(garage);
        ExpectMarked(garage, sound, "On", "stored");
        ExpectMarked(garage, shafts, "Off", "stored");
        ExpectMarked(garage, controls, "", "stored");
        ExpectMarked(garage, ghost, "Off", "stored");
        // The stored 0.3 is 0.05 away from Low, which stores 0.35, and 0.35 away from Mid at 0.65,
        // so Low is marked.
        ExpectMarked(garage, music, "Low", "stored");
        // A volume of 9 lies beyond the top step, and the nearest step is still Full.
        ExpectMarked(garage, effects, "Full", "stored out of range");
    }
    WindowsGarage garage;
    OpenSettings(garage);
    // The row is held by reference, which works because the rows above outlive the loop.
    struct Click {
        const Row& row;
        std::string option;
    };
    // Starts with a click on the option already marked, which must stay marked. Ghost goes off, on
    // and off again, so both directions are seen.
    for (const Click& click : {Click{sound, "On"}, Click{shafts, "On"}, Click{controls, "Arrows"}, Click{controls, "Keys"},
                               Click{sound, "Off"}, Click{ghost, "Off"}, Click{ghost, "On"}, Click{ghost, "Off"},
                               Click{music, "Off"}, Click{effects, "Mid"}, Click{music, "Low"}}) {
        ASSERT_TRUE(garage.Press(kSettings + click.row.row + "/" + click.option));
        garage.game.RunFrames(1);
        ExpectMarked(garage, click.row, click.option, "clicked");
    }
    // The last click of each row decides what is stored: Keys came after Arrows and leaves 3. The
    // defaults in these reads differ from the expected values, so a missing key fails.
    EXPECT_EQ(garage.game.prefs().GetInt("ControlType", 0), 3);
    EXPECT_FLOAT_EQ(garage.game.prefs().GetFloat("MusicVolume", 1.0f), 0.35f);
    EXPECT_FLOAT_EQ(garage.game.prefs().GetFloat("EffectsVolume", 1.0f), 0.65f);
    EXPECT_FALSE(platform::GhostStore(garage.game.prefs(), garage.game.engine().log()).enabled());
}

TEST(ChoiceMarks, PaintPickerRingsTheColourStoredForTheCarOnShow) {
    // Only car 1 has a colour stored. Car 0, on show first, has none.
    WindowsGarage garage({"BoughtCar1=int:1", "CarColor1=int:7"});
    garage.game.RunFrames(1);
    platform::GameObject* ring = garage.game.Object("/Canvas/PaintPicker/Selected");
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->activeSelf()) << "factory paint: no colour chosen yet";

    // The centre of a rectangle relative to its anchor, whatever its pivot, with y pointing up. A
    // 100 by 60 rectangle at (10, -20) with its pivot at the top left has its centre at (60, -50);
    // with a pivot of (0.5, 0.5) the offset is zero. Anchors are not looked at, so only objects
    // anchored alike under one parent can be compared.
    auto centre = [&](const std::string& path) {
        const auto* r = garage.game.Get<platform::RectTransform>(path);
        return r->anchoredPosition + (platform::Vec2{0.5f, -0.5f} - (r->pivot - platform::Vec2{0.0f, 1.0f})) * r->sizeDelta;
    };
    ASSERT_TRUE(garage.game.Get<platform::Button>("/Canvas/PaintPicker/Color3")->Press());
    garage.game.RunFrames(1);
    EXPECT_TRUE(ring->activeSelf());
    EXPECT_EQ(centre("/Canvas/PaintPicker/Selected"), centre("/Canvas/PaintPicker/Color3"));

    // Painting car 0 with colour 3 must not have touched the 7 stored for car 1.
    ASSERT_TRUE(garage.game.Get<platform::Button>("/Canvas/RightArrow")->Press());
    garage.game.RunFrames(1);
    EXPECT_EQ(centre("/Canvas/PaintPicker/Selected"), centre("/Canvas/PaintPicker/Color7")) << "car 1's own colour";

    ASSERT_TRUE(garage.game.Get<platform::Button>("/Canvas/RightArrow")->Press());
    garage.game.RunFrames(1);
    EXPECT_FALSE(ring->activeSelf()) << "car 2 has no colour chosen";
}

TEST(CarouselDots, OwnedCarsAreFilledOthersLockedAndTheCarOnShowStandsOut) {
    // Only a stored 1 makes a car owned, so the 2 for car 3 leaves it locked. Car 0 is owned even
    // with a stored 0.
    WindowsGarage garage({"BoughtCar2=int:1", "BoughtCar3=int:2", "BoughtCar0=int:0"});
    garage.game.RunFrames(1);
    auto dot = [&](int i) { return garage.game.Object("/Canvas/CarDots/Dot" + std::to_string(i)); };
    const bool owned[] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(dot(i));
        const std::string& sprite = dot(i)->GetComponent<platform::Image>()->sprite;
        // True only when the name begins with the circle shape, whatever follows it.
        EXPECT_EQ(sprite.rfind("shape:circle", 0) == 0, owned[i]) << i;
        // The dot's first child is its lock, active just when the car is not owned.
        EXPECT_EQ(dot(i)->transform().GetChild(0).gameObject().activeSelf(), !owned[i]) << "lock of " << i;
    }
    EXPECT_GT(dot(0)->transform().localScale().x, 1.0f);
    EXPECT_EQ(dot(1)->transform().localScale().x, 1.0f);

    // One step left from car 0 wraps round to car 5, which can be shown although it is locked. The
    // dot left behind must return to a scale of exactly 1.
    ASSERT_TRUE(garage.game.Get<platform::Button>("/Canvas/LeftArrow")->Press());
    garage.game.RunFrames(1);
    EXPECT_GT(dot(5)->transform().localScale().x, 1.0f) << "wrapped to the last car";
    EXPECT_EQ(dot(0)->transform().localScale().x, 1.0f);
}

}  // namespace
