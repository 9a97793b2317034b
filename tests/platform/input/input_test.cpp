// Input devices as game code reads them: keys, axes, the pointer, touches, and the script
// commands that stand in for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../ui/ui_rig.h"

using platform::TouchPhase;
using platform::Vec2;

namespace {

// A key axis moves 3 units a second, which at 60 frames a second is 0.05 a frame. A press from
// rest needs 20 frames to reach 1, so the Frames(30) calls below leave room to settle.
constexpr float kStep = 3.0f / 60.0f;  // what a key axis moves in one frame

SDL_Event Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// The event carries the stick as a signed 16-bit number, so the value must lie within -1 to 1. The
// cast cuts off the fraction: -0.5 becomes -16383, which is about -0.49998 of full scale, hence
// the 1e-3 tolerance where it is checked.
SDL_Event StickX(float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = static_cast<Sint16>(value * 32767.0f);
    return e;
}

TEST(Input, KeysEaseTheAxisTowardTheirTargetWhileRawFollowsAtOnce) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    input.SetKey("right", true);
    rig.Frames();
    EXPECT_NEAR(input.GetAxis("Horizontal"), kStep, 1e-5f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_TRUE(input.GetKeyDown("right"));
    rig.Frames();
    EXPECT_FALSE(input.GetKeyDown("right")) << "down lasts one frame";
    EXPECT_TRUE(input.GetKey("right"));
    EXPECT_NEAR(input.GetAxis("Horizontal"), 2 * kStep, 1e-5f);
    // Two steps are already taken, so 30 more would reach 1.6 without a limit; the exact
    // comparison shows that the axis stops on its target.
    rig.Frames(30);
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f) << "rises over a third of a second, then holds";

    // Reversing snaps through 0 instead of easing back across it.
    input.SetKey("right", false);
    // The axis stands at 1 here. Easing back would read 0.95 after the next frame; the expected
    // -0.05 is one step taken from 0.
    input.SetKey("a", true);
    rig.Frames();
    EXPECT_NEAR(input.GetAxis("Horizontal"), -kStep, 1e-5f);
    EXPECT_TRUE(input.GetKeyUp("right"));
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
    rig.Frames(30);

    input.SetKey("a", false);
    rig.Frames();
    EXPECT_NEAR(input.GetAxis("Horizontal"), -1.0f + kStep, 1e-5f) << "gravity eases back";
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    rig.Frames();
    EXPECT_FALSE(input.GetKeyUp("a")) << "up lasts one frame";
    rig.Frames(30);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(Input, PressAndReleaseInOneFrameShowBothForThatFrame) {
    test::UiRig rig;
    // Both calls land before the frame runs. The key is up again by then, so comparing the held
    // state from one frame to the next would miss the press; each edge has to be remembered on its
    // own.
    rig.input().SetKey("space", true);
    rig.input().SetKey("space", false);
    rig.Frames();
    EXPECT_TRUE(rig.input().GetKeyDown("space"));
    EXPECT_TRUE(rig.input().GetKeyUp("space"));
    EXPECT_FALSE(rig.input().GetKey("space"));
}

TEST(Input, DeviceEventsUseSdlKeyNamesAndTheStickOutsideItsDeadZone) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    input.Feed(Key(SDLK_LSHIFT, true));
    input.Feed(Key(SDLK_w, true));
    input.Feed(StickX(0.1f));
    rig.Frames();
    EXPECT_TRUE(input.GetKey("left shift"));
    EXPECT_TRUE(input.GetKey("w"));
    EXPECT_NEAR(input.GetAxis("Vertical"), kStep, 1e-5f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f) << "inside the dead zone the keys decide";

    // Outside the dead zone the value passes through as it is, neither eased nor rescaled, and it
    // decides both the smoothed and the raw axis.
    input.Feed(StickX(-0.5f));
    rig.Frames();
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.5f, 1e-3f) << "the stick is not smoothed";
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), -0.5f, 1e-3f);

    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    input.Feed(pad);
    // The focus loss arrives in the same frame as the button press. It must release the held keys,
    // yet leave the press edge of the gamepad button to be seen.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.Feed(focus);
    rig.Frames();
    EXPECT_TRUE(input.GetKeyDown("gamepad a"));
    EXPECT_TRUE(input.GetKeyUp("left shift")) << "keys let go elsewhere are released";
    EXPECT_FALSE(input.GetKey("w"));
}

TEST(Input, PointerMovementDrivesTheMouseAxesForOneFrame) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    // The first move only sets a known starting point, and its own frame uses up that movement.
    // The second goes 30 right and 20 up, and at 0.1 per pixel the axes read 3 and 2; window y
    // grows downward, so its sign is turned round.
    input.MovePointer({100.0f, 100.0f});
    rig.Frames();
    input.MovePointer({130.0f, 80.0f});
    input.Scroll({0.0f, 2.0f});
    rig.Frames();
    EXPECT_EQ(input.mousePosition(), (Vec2{130.0f, 80.0f}));
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 2.0f) << "moving up the window is positive";
    EXPECT_EQ(input.mouseScrollDelta().y, 2.0f);
    rig.Frames();
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input.mouseScrollDelta().y, 0.0f);
}

TEST(Input, ForcedAxesHoldUntilLetGoAndUnknownAxesWarnOnce) {
    // The last word of an axis command is its value and everything before it the name, which is
    // how "Mouse X -1" splits.
    test::UiRig rig("0 axis Vertical 0.75\n0 axis Mouse X -1\n0.1 axis Vertical off\n");
    platform::Input& input = rig.input();
    rig.Frames();
    EXPECT_EQ(input.GetAxis("Vertical"), 0.75f);
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.75f);
    EXPECT_EQ(input.GetAxis("Mouse X"), -1.0f) << "names may hold spaces";
    // Ten frames pass the 0.1 s mark, which is six frames in. Easing down from 0.75 could not
    // reach 0 in the few frames left, so letting go must drop the forced value at once.
    rig.Frames(10);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);

    EXPECT_EQ(input.GetAxis("Throttle"), 0.0f);
    EXPECT_EQ(input.GetAxis("Throttle"), 0.0f);
    const std::string log = rig.log();
    EXPECT_NE(log.find("Throttle"), std::string::npos);
    // Equal first and last positions mean a single mention. The check before it is needed because
    // two failed searches would also compare equal.
    EXPECT_EQ(log.find("Throttle"), log.rfind("Throttle")) << log;
}

TEST(Input, TouchesHavePhasesAndTheFirstOneDrivesTheMouse) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    input.SetTouch(0, TouchPhase::Began, {100.0f, 200.0f});
    rig.Frames();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), (Vec2{100.0f, 200.0f}));
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f) << "the pointer jumping to a finger is not movement";

    input.SetTouch(0, TouchPhase::Moved, {110.0f, 200.0f});
    // A second finger begins while the first is down. It is listed as a touch of its own but must
    // not pull the pointer to 900, 600.
    input.SetTouch(1, TouchPhase::Began, {900.0f, 600.0f});
    rig.Frames();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{10.0f, 0.0f}));
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(input.mousePosition(), (Vec2{110.0f, 200.0f})) << "only the first finger moves the pointer";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);

    // An ended touch stays listed for one more frame so that its last phase can be read. Finger 1
    // got no call in this frame and so turns Stationary.
    input.SetTouch(0, TouchPhase::Ended, {110.0f, 200.0f});
    rig.Frames();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    rig.Frames();
    ASSERT_EQ(input.touchCount(), 1);
    // The list closes up once finger 0 is gone, so the index passed to GetTouch is not the
    // finger's id.
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
}

TEST(Input, ATapWithinOneFrameBeginsThenEndsTheNext) {
    test::UiRig rig;
    platform::Input& input = rig.input();
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 3;
    finger.tfinger.fingerId = 77;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    input.Feed(finger);
    // Only the type changes, so the release carries the same touch and finger ids as the press and
    // is matched to it. The end is held back a frame, otherwise code that looks once a frame would
    // never see Began.
    finger.type = SDL_FINGERUP;
    input.Feed(finger);
    rig.Frames();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0) << "device fingers get small ids";
    EXPECT_EQ(input.GetTouch(0).position, (Vec2{320.0f, 360.0f})) << "SDL's fractions of the 1280x720 window";
    rig.Frames();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    rig.Frames();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(InputScript, DeviceCommandsReachInput) {
    // Key names are matched whatever their case. The pointer move and the touch fall in the same
    // frame, and the later touch decides the position. Finger id 2 is kept as written, and a lone
    // scroll number is the vertical one.
    test::UiRig rig("0 key down Left Shift\n0 pointer move 40 50\n0 touch begin 2 300 400\n0 scroll -1\n");
    rig.Frames();
    platform::Input& input = rig.input();
    EXPECT_TRUE(input.GetKey("left shift"));
    EXPECT_EQ(input.mousePosition(), (Vec2{300.0f, 400.0f})) << "the finger took the pointer over";
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 2);
    EXPECT_EQ(input.mouseScrollDelta().y, -1.0f);
}

TEST(InputScript, MalformedDeviceCommandsAreRefusedWithTheirLine) {
    test::UiRig rig;
    for (const char* line : {"key sideways a", "key down", "axis Vertical fast", "pointer down 1",
                             "pointer press 1 2", "touch begin -1 0 0", "touch begin 1.5 0 0", "touch tap 1 0 0",
                             "scroll up"}) {
        std::string error;
        const std::string text = "0 quit\n0 " + std::string(line) + "\n";
        EXPECT_FALSE(platform::InputScript::Parse(text, "in.txt", rig.engine(), error)) << line;
        EXPECT_THAT(error, ::testing::StartsWith("in.txt:2: ")) << line;
    }
}

}  // namespace
