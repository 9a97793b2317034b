// The UI event system fed by touches and the mouse: clicks, pointer bindings, several
// fingers at once, and what lies under a point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/event_system.h"
#include "ui_rig.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::TouchPhase;
using platform::Vec2;

namespace {

// Window pixels at 1280x720 (see the layout test for the rects).
constexpr Vec2 kPlay{640.0f, 360.0f};
// A button that takes raycasts but is not interactable, so a touch here counts as over an object
// and still clicks nothing.
constexpr Vec2 kLocked{240.0f, 360.0f};
// Centre of the Gas rect, which runs from x 1080 to 1240 and y 440 to 680 at this window size.
constexpr Vec2 kGas{1160.0f, 560.0f};
constexpr Vec2 kSteerLeft{120.0f, 600.0f};
// Below Play, which ends near y 427, and between SteerLeft, ending at x 200, and Gas, starting at
// x 1080. The full-window Shade covers this point but lets raycasts through.
constexpr Vec2 kNothing{640.0f, 600.0f};

platform::Button& PlayButton(test::UiRig& rig) { return *rig.Object("/Canvas/Play").GetComponent<platform::Button>(); }

TEST(EventSystem, AScriptedTouchClicksWhatItLiftsFromWhereItWentDown) {
    struct Case {
        std::string what;
        std::string script;
        bool overWhileHeld;
        std::vector<std::string> notes;
    };
    // Script lines read as time in seconds, phase, finger, x and y. A click needs both the press
    // and the lift on the same button, whatever happens in between: sliding back to (650, 370)
    // still lands inside Play, so it clicks, while arriving from empty space does not.
    for (const Case& c : {
             Case{"a touch on the button", "0 touch begin 0 640 360\n0.05 touch end 0 640 360\n", true, {"play"}},
             Case{"a tap within one frame", "0 touch begin 0 640 360\n0 touch end 0 640 360\n", true, {"play"}},
             Case{"a touch elsewhere", "0 touch begin 0 640 600\n0.05 touch end 0 640 600\n", false, {}},
             Case{"a touch on a button that is not interactable", "0 touch begin 0 240 360\n0.05 touch end 0 240 360\n",
                  true, {}},
             Case{"sliding off before lifting",
                  "0 touch begin 0 640 360\n0.02 touch move 0 640 600\n0.05 touch end 0 640 600\n", true, {}},
             Case{"sliding off and back", "0 touch begin 0 640 360\n0.02 touch move 0 640 600\n"
                                          "0.04 touch move 0 650 370\n0.06 touch end 0 650 370\n", true, {"play"}},
             Case{"lifting on the button after going down elsewhere",
                  "0 touch begin 0 640 600\n0.02 touch move 0 640 360\n0.05 touch end 0 640 360\n", false, {}},
         }) {
        test::UiRig rig(c.script);
        // One step is 1/60 s, about 0.017 s, so this check comes before the earliest scripted move
        // at 0.02 s and sees the finger where it went down. The tap that begins and ends at time 0
        // must still count as over the button here.
        rig.Frames();
        EXPECT_EQ(rig.input().eventSystem().IsPointerOverGameObject(0), c.overWhileHeld) << c.what;
        EXPECT_EQ(rig.input().eventSystem().IsPointerOverGameObject(), c.overWhileHeld)
            << c.what << ": the first finger stands for the mouse";
        // Eleven steps in total reach about 0.18 s, well past the last scripted event at 0.06 s,
        // so the lift has been handled before the notes are compared.
        rig.Frames(10);
        EXPECT_EQ(rig.notes(), c.notes) << c.what;
        EXPECT_FALSE(rig.input().eventSystem().IsPointerOverGameObject(0)) << c.what << ": the finger is gone";
    }
}

TEST(EventSystem, APedalHoldsWhileItsFingerStaysDownAndAnotherFingerSteers) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    input.SetTouch(0, TouchPhase::Began, kGas);
    // SetTouch only sets the input; the pointer callbacks are expected once a frame has run.
    rig.Frames();
    EXPECT_THAT(rig.notes(), ElementsAre("gas enter", "gas down"));

    input.SetTouch(1, TouchPhase::Began, kSteerLeft);
    // Several frames with both fingers resting show that a held press is reported once and not
    // repeated per frame.
    rig.Frames(5);
    EXPECT_TRUE(input.eventSystem().IsPointerOverGameObject(0));
    EXPECT_TRUE(input.eventSystem().IsPointerOverGameObject(1));
    input.SetTouch(1, TouchPhase::Ended, kSteerLeft);
    rig.Frames(5);
    EXPECT_THAT(rig.notes(), ElementsAre("gas enter", "gas down", "left down", "left up")) << "the gas is still held";

    // The press belongs to the pedal: sliding off leaves it, lifting anywhere releases it.
    input.SetTouch(0, TouchPhase::Moved, kNothing);
    // The move gets a frame of its own, so the exit is noted while the finger is still down and
    // the release follows as a separate event.
    rig.Frames();
    input.SetTouch(0, TouchPhase::Ended, kNothing);
    rig.Frames();
    EXPECT_THAT(rig.notes(), ElementsAre("gas enter", "gas down", "left down", "left up", "gas exit", "gas up"));
}

TEST(EventSystem, AMouseButtonLooksPressedOnlyWhileHeldOverIt) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    platform::Button& play = PlayButton(rig);
    input.MovePointer(kPlay);
    rig.Frames();
    EXPECT_TRUE(input.eventSystem().IsPointerOverGameObject());
    EXPECT_FALSE(play.pressed());
    input.SetMouseButton(0, true, kPlay);
    rig.Frames();
    EXPECT_TRUE(play.pressed());
    // The mouse button stays down here. Only the look changes when the pointer leaves, and it
    // returns when the pointer does, because the press still belongs to Play.
    input.MovePointer(kNothing);
    rig.Frames();
    EXPECT_FALSE(play.pressed());
    EXPECT_FALSE(input.eventSystem().IsPointerOverGameObject());
    input.MovePointer(kPlay);
    rig.Frames();
    EXPECT_TRUE(play.pressed());
    // Layout must use the same window size as the input, and it is taken while the button is held,
    // since the pressed flag is a snapshot of that moment.
    const auto elements = platform::LayoutUi(rig.scene(), input.windowSize());
    EXPECT_TRUE(std::any_of(elements.begin(), elements.end(),
                            [](const platform::UiElement& e) { return e.object->name() == "Play" && e.pressed; }))
        << "the renderer sees the look";
    // Leaving and returning during the hold does not cancel the click, and the whole sequence
    // yields a single "play".
    input.SetMouseButton(0, false, kPlay);
    rig.Frames();
    EXPECT_FALSE(play.pressed());
    EXPECT_THAT(rig.notes(), ElementsAre("play"));

    // Hovering without a button enters and exits.
    input.MovePointer(kGas);
    // A frame between the two moves is needed for the pointer to be seen over Gas at all;
    // otherwise it would go straight from Play to Locked.
    rig.Frames();
    input.MovePointer(kLocked);
    rig.Frames();
    EXPECT_THAT(rig.notes(), ElementsAre("play", "gas enter", "gas exit"));
}

TEST(EventSystem, RaycastsListWhatTakesPointersTopmostFirst) {
    test::UiRig rig;
    // The window size is fixed to the one the point constants were measured for; another size
    // would move the rects away from them.
    auto names = [&](Vec2 point) {
        std::vector<std::string> found;
        for (platform::GameObject* o : platform::EventSystem::RaycastAll(rig.scene(), point, {1280, 720}))
            found.push_back(o->name());
        return found;
    };
    // Label is drawn after its parent Play and fills the same rect, so it is hit first.
    EXPECT_THAT(names(kPlay), ElementsAre("Label", "Play")) << "the overlay on top lets raycasts through";
    EXPECT_THAT(names({640.0f, 40.0f}), ElementsAre("Bar"));
    EXPECT_THAT(names(kNothing), IsEmpty());
    // The Button component stays in place, but with its text and image out of the raycast nothing
    // is left to hit: a button takes pointers through its graphics.
    rig.Object("/Canvas/Play/Label").GetComponent<platform::Text>()->raycastTarget = false;
    rig.Object("/Canvas/Play").GetComponent<platform::Image>()->SetEnabled(false);
    EXPECT_THAT(names(kPlay), IsEmpty());
}

}  // namespace
