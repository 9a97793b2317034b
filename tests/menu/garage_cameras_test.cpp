// The garage's cameras: the orbit around the car on the real garage, and each camera
// component on a small stage of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "menu/garage_cameras.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace {

using Kelvaro::Menu::CameraDrag;
using platform::Vec2;
using platform::Vec3;
using ::testing::ElementsAre;

constexpr Vec2 kScreen = platform::Input::kDefaultWindowSize;
// A row of the garage's screen with no UI on it, between the carousel arrows and the paint picker.
constexpr float kFreeRow = 440.0f;

// The mouse of a headless game, one frame per change.
class Pointer {
public:
    explicit Pointer(test::HeadlessGame& game) : _game(&game), _input(game.engine().subsystem<platform::Input>()) {}

    void Down(Vec2 at) {
        _at = at;
        _input->SetMouseButton(0, true, at);
        _game->RunFrames(1);
    }
    // In `frames` equal steps.
    void MoveTo(Vec2 to, int frames = 10) {
        const Vec2 from = _at;
        for (int i = 1; i <= frames; ++i) {
            _at = from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames));
            _input->MovePointer(_at);
            _game->RunFrames(1);
        }
    }
    void Up() {
        _input->SetMouseButton(0, false, _at);
        _game->RunFrames(1);
    }
    void Scroll(float dy) {
        _input->Scroll({0.0f, dy});
        _game->RunFrames(1);
    }
    void Drag(Vec2 from, Vec2 to, int frames = 10) {
        Down(from);
        MoveTo(to, frames);
        Up();
    }
    void Click(Vec2 at) {
        Down(at);
        Up();
    }

private:
    test::HeadlessGame* _game;
    platform::Input* _input;
    Vec2 _at{0.0f};
};

// Where a UI object's image lies on the screen.
platform::UiRect RectOf(test::HeadlessGame& game, const std::string& path) {
    for (const platform::UiElement& e : platform::LayoutUi(game.scene(), kScreen))
        if (e.object->Path() == path) return e.rect;
    ADD_FAILURE() << path << " is not laid out";
    return {};
}

Vec2 CentreOf(test::HeadlessGame& game, const std::string& path) {
    const platform::UiRect rect = RectOf(game, path);
    return rect.min() + rect.size() * 0.5f;
}

float Yaw(const platform::Transform& t) { return t.eulerAngles().y; }

// The signed turn from one heading to another, in (-180, 180].
float Turn(float from, float to) { return std::remainder(to - from, 360.0f); }

// Whether `eye` faces `point`.
::testing::AssertionResult LooksAt(const platform::Transform& eye, const Vec3& point) {
    const float facing = glm::dot(eye.forward(), glm::normalize(point - eye.position()));
    if (facing > 0.9999f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "facing " << facing;
}

struct Garage {
    Garage() { EXPECT_TRUE(game.booted()) << game.err(); game.RunFrames(1); }

    platform::Transform& camera() { return game.Object("/Main Camera")->transform(); }
    CameraDrag& orbit() { return *game.Get<CameraDrag>("/Main Camera"); }
    Vec3 target() { return game.Object("/Camera Target")->transform().position(); }

    test::HeadlessGame game{{.scene = "Garage"}};
    Pointer pointer{game};
};

// A scene of its own, written as scene data, for the few objects a test needs.
class Stage {
public:
    explicit Stage(const std::string& objects) {
        test::WriteFile(_dir / "scenes/build.json", R"({"scenes": ["Stage"]})");
        test::WriteFile(_dir / "scenes/Stage.json", R"({"objects": [)" + objects + "]}");
        _game = std::make_unique<test::HeadlessGame>(test::GameSetup{.assets = _dir.path(), .scene = "Stage"});
        EXPECT_TRUE(_game->booted()) << _game->err();
        _game->RunFrames(1);
    }
    test::HeadlessGame& game() { return *_game; }
    platform::Transform& operator[](const std::string& path) { return _game->Object(path)->transform(); }

private:
    test::TempDir _dir;
    std::unique_ptr<test::HeadlessGame> _game;
};

const std::string kButtonInTheMiddle = R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Button", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
                                        {"type": "Image"}, {"type": "Button"}]}]})";

// --- the real garage -------------------------------------------------------------------

TEST(GarageCamera, ADragOrbitsTheCarWithThePointerAtTheSameDistance) {
    struct Case {
        float fromX, toX;
        float heading;  // from 180: the camera starts in front of the car
    };
    // Half the screen's width turns a quarter, the whole width half a turn.
    const Case cases[] = {{320, 960, 270}, {960, 320, 90}, {0, 1280, 0}};
    for (const Case& c : cases) {
        Garage g;
        ASSERT_NEAR(g.orbit().heading(), 180.0f, 1e-4f);
        g.pointer.Drag({c.fromX, kFreeRow}, {c.toX, kFreeRow});

        EXPECT_NEAR(Turn(g.orbit().heading(), c.heading), 0.0f, 0.01f) << c.fromX << " to " << c.toX;
        const Vec3 offset = g.camera().position() - g.target();
        EXPECT_NEAR(glm::length(offset), 7.0f, 1e-3f) << "the scene's radius";
        EXPECT_NEAR(Turn(glm::degrees(std::atan2(offset.x, offset.z)), c.heading), 0.0f, 0.01f);
        EXPECT_TRUE(LooksAt(g.camera(), g.target()));
    }
    // To the right, the camera goes round to its own left, so the car turns with the finger.
    Garage g;
    g.pointer.Drag({320, kFreeRow}, {960, kFreeRow});
    EXPECT_LT(g.camera().position().x, -6.0f);
}

TEST(GarageCamera, ScrollingWhileDraggingZoomsBetweenTheLimitsAndScrollingAloneDoesNot) {
    struct Case {
        float scroll;
        bool dragging;
        float radius;
    };
    const Case cases[] = {{20, true, 5.5f}, {-20, true, 8.0f}, {1, true, 6.0f}, {20, false, 7.0f}};
    for (const Case& c : cases) {
        Garage g;
        if (c.dragging) g.pointer.Down({640, kFreeRow});
        g.pointer.Scroll(c.scroll);
        if (c.dragging) g.pointer.Up();
        EXPECT_FLOAT_EQ(g.orbit().radius(), c.radius) << c.scroll << (c.dragging ? " dragging" : "");
        EXPECT_NEAR(glm::distance(g.camera().position(), g.target()), c.radius, 1e-3f);
    }
}

TEST(GarageCamera, TheTurntableSpinsOnItsOwnAndADragAloneMovesTheCamera) {
    Garage g;
    const platform::Transform& turntable = g.game.Object("/Showroom/Turntable")->transform();
    const Vec3 still = g.camera().position();
    const float start = Yaw(turntable);
    g.game.RunSeconds(1.0);
    EXPECT_NEAR(Yaw(turntable) - start, 6.0f, 0.01f) << "6 degrees a second";
    EXPECT_EQ(g.camera().position(), still) << "the spin does not carry the camera";

    // Held without moving: the turntable turns on under the finger, the camera stays.
    g.pointer.Down({640, kFreeRow});
    const Vec3 pressed = g.camera().position();
    g.game.RunSeconds(1.0);
    EXPECT_NEAR(Yaw(turntable) - start, 6.0f * 121.0f / 60.0f, 0.01f) << "and the frame of the press";
    EXPECT_EQ(g.camera().position(), pressed);
    g.pointer.MoveTo({960, kFreeRow});
    g.pointer.Up();
    EXPECT_NEAR(g.orbit().heading(), 225.0f, 0.01f) << "exactly the drag, whatever the turntable did";
}

TEST(GarageCamera, ADragThatStartsOnAButtonNeverTurnsTheCamera) {
    for (const char* button : {"/Canvas/LeftArrow", "/Canvas/PaintPicker/Color3", "/Canvas/CameraMove/RightArrow"}) {
        Garage g;
        const Vec3 before = g.camera().position();
        g.pointer.Drag(CentreOf(g.game, button), {1200, kFreeRow}, 20);
        EXPECT_EQ(g.camera().position(), before) << button;
        EXPECT_FLOAT_EQ(g.orbit().heading(), 180.0f) << button;
    }
}

TEST(GarageCamera, FramesOverTheUiInTheMiddleOfADragAreSkipped) {
    Garage g;
    // Along the arrows' row, in 20 steps onto the middle of the right arrow: the steps that
    // end on it do not count.
    const platform::UiRect arrow = RectOf(g.game, "/Canvas/RightArrow");
    const Vec2 onto = CentreOf(g.game, "/Canvas/RightArrow");
    const float step = (onto.x - 320.0f) / 20.0f;
    const float counted = std::floor((arrow.x - 320.0f) / step);
    ASSERT_LT(counted, 20.0f);
    g.pointer.Down({320, onto.y});
    g.pointer.MoveTo(onto, 20);
    g.pointer.Up();
    EXPECT_NEAR(g.orbit().heading(), 180.0f + counted * step / kScreen.x * 180.0f, 0.01f);
}

TEST(CameraMove, TheGarageArrowsStepThroughItsCamerasAndStopAtBothEnds) {
    Garage g;
    const std::vector<std::string> cameras = {"/Main Camera", "/Side Camera", "/Top Camera"};
    auto active = [&] {
        std::vector<std::string> on;
        for (const std::string& c : cameras)
            if (g.game.Object(c)->activeSelf()) on.push_back(c);
        return on;
    };
    auto& left = *g.game.Get<platform::Button>("/Canvas/CameraMove/LeftArrow");
    auto& right = *g.game.Get<platform::Button>("/Canvas/CameraMove/RightArrow");
    EXPECT_THAT(active(), ElementsAre("/Main Camera"));
    EXPECT_FALSE(left.interactable);
    EXPECT_TRUE(right.interactable);

    struct Step {
        const char* arrow;  // clicked; "call right" calls MoveRight as a script might
        const char* camera;
        bool left, right;
    };
    const Step steps[] = {
        {"RightArrow", "/Side Camera", true, true}, {"RightArrow", "/Top Camera", true, false},
        {"RightArrow", "/Top Camera", true, false}, {"call right", "/Top Camera", true, false},
        {"LeftArrow", "/Side Camera", true, true},  {"LeftArrow", "/Main Camera", false, true},
        {"LeftArrow", "/Main Camera", false, true},
    };
    for (const Step& s : steps) {
        if (std::string(s.arrow) == "call right") g.game.Get<CameraMove>("/Canvas/CameraMove")->MoveRight();
        else g.pointer.Click(CentreOf(g.game, std::string("/Canvas/CameraMove/") + s.arrow));
        EXPECT_THAT(active(), ElementsAre(s.camera)) << s.arrow;
        EXPECT_EQ(left.interactable, s.left) << s.arrow;
        EXPECT_EQ(right.interactable, s.right) << s.arrow;
        EXPECT_EQ(platform::Camera::main(g.game.scene())->gameObject().Path(), s.camera);
    }
}

// --- each component on a stage of its own ------------------------------------------------

TEST(CameraDrag, WithItsDefaultsWrapsTheHeadingKeepsAboveTheHorizonAndZoomsFromOneToTen) {
    Stage stage(R"(
        {"name": "Car", "position": [3, 1, 2]},
        {"name": "Eye", "components": [{"type": "Camera"},
            {"type": "Kelvaro::Menu::CameraDrag", "_carTransform": "/Car", "_xAngle": 350}]})");
    Pointer pointer(stage.game());
    const CameraDrag& drag = *stage.game().Get<CameraDrag>("/Eye");
    const Vec3 car = stage["/Car"].position();

    // 20 degrees is a ninth of the screen's width.
    pointer.Drag({100, 300}, {100 + kScreen.x / 9.0f, 300});
    EXPECT_NEAR(drag.heading(), 10.0f, 0.01f);

    pointer.Drag({100, 50}, {100, 700});
    EXPECT_FLOAT_EQ(drag.pitch(), -60.0f) << "a full drag down lifts the camera to its highest";
    EXPECT_GT(stage["/Eye"].position().y, car.y);
    pointer.Drag({100, 700}, {100, 0});
    EXPECT_FLOAT_EQ(drag.pitch(), 0.0f);
    EXPECT_NEAR(stage["/Eye"].position().y, car.y, 1e-4f) << "never below the car's horizon";

    for (const auto& [scroll, radius] : {std::pair{20.0f, 1.0f}, std::pair{-20.0f, 10.0f}}) {
        pointer.Down({100, 300});
        pointer.Scroll(scroll);
        pointer.Up();
        EXPECT_FLOAT_EQ(drag.radius(), radius);
        EXPECT_NEAR(glm::distance(stage["/Eye"].position(), car), radius, 1e-4f);
        EXPECT_TRUE(LooksAt(stage["/Eye"], car));
    }
}

TEST(CameraDrag, SetAnglesTakesOverTheCameraWhereItStands) {
    struct Case {
        Vec3 euler;
        float pitch;  // after the next drag step
    };
    // Looking down 20 degrees from a heading of 30; looking up 10 (Euler 350) reads as -10 up,
    // which the orbit's upper limit of 0 then holds at the horizon, not at the top.
    const Case cases[] = {{{20, 30, 0}, -20.0f}, {{350, 30, 0}, 0.0f}};
    for (const Case& c : cases) {
        Stage stage(R"(
            {"name": "Car", "position": [0, 1, 0]},
            {"name": "Eye", "components": [{"type": "Camera"},
                {"type": "Kelvaro::Menu::CameraDrag", "_carTransform": "/Car", "_radius": 4}]})");
        platform::Transform& eye = stage["/Eye"];
        const Vec3 car = stage["/Car"].position();
        eye.SetEulerAngles(c.euler);
        eye.SetPosition(car - eye.forward() * 4.0f);
        const Vec3 placed = eye.position();
        auto& drag = *stage.game().Get<CameraDrag>("/Eye");
        drag.SetAngles();
        Pointer(stage.game()).Click({100, 300});

        EXPECT_FLOAT_EQ(drag.pitch(), c.pitch);
        EXPECT_NEAR(drag.heading(), 210.0f, 1e-3f);
        if (c.pitch == -20.0f) {
            EXPECT_LT(glm::distance(eye.position(), placed), 1e-4f) << "a camera already on the orbit stays put";
        }
    }
}

TEST(ObjectRotation, SpinsUntilPressedThenTheDragTurnsTheObjectAndTiltsTheCamera) {
    Stage stage(R"(
        {"name": "Eye", "components": [{"type": "Camera"}]},
        {"name": "Spinner", "position": [1, 0, 2], "components": [
            {"type": "Kelvaro::Menu::ObjectRotation", "_camera": "/Eye", "_angleY": -30, "_radius": 6}]})");
    platform::Transform& spinner = stage["/Spinner"];
    Pointer pointer(stage.game());
    stage.game().RunSeconds(1.0);
    EXPECT_NEAR(Yaw(spinner), 5.0f + 5.0f / 60.0f, 0.01f) << "5 degrees a second since the first frame";

    pointer.Down({640, 360});
    const float pressed = Yaw(spinner);
    stage.game().RunSeconds(0.5);
    EXPECT_FLOAT_EQ(Yaw(spinner), pressed) << "no spin while held";
    EXPECT_NEAR(glm::distance(stage["/Eye"].position(), spinner.position()), 6.0f, 1e-4f);
    EXPECT_TRUE(LooksAt(stage["/Eye"], spinner.position()));

    // A quarter of the width to the right turns the object back 45 degrees; a tenth of the
    // height down tilts the camera 18 degrees higher.
    pointer.MoveTo({960, 432});
    EXPECT_NEAR(Yaw(spinner), pressed - 45.0f + 360.0f, 0.01f);
    const Vec3 offset = stage["/Eye"].position() - spinner.position();
    EXPECT_NEAR(glm::degrees(std::asin(offset.y / glm::length(offset))), 48.0f, 0.01f);
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f) << "the camera's heading stays";
    pointer.Up();
    stage.game().RunSeconds(1.0);
    EXPECT_NEAR(Yaw(spinner), pressed - 45.0f + 360.0f + 5.0f, 0.1f) << "spinning again";
}

TEST(MenuCameraMovement, TurnsTheCameraAroundATargetAwayFromTheOriginAtItsDistance) {
    Stage stage(R"(
        {"name": "Target", "position": [10, 1, 4]},
        {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"},
            {"type": "Kelvaro::Menu::MenuCameraMovement", "_target": "/Target", "_distance": 5, "_sensitivity": 1}]})");
    platform::Transform& eye = stage["/Eye"];
    const Vec3 target = stage["/Target"].position();
    Pointer pointer(stage.game());
    // Right a quarter of the width: 45 degrees around the world's up; up a tenth of the
    // height: the view tips 18 degrees up around the camera's own right.
    pointer.Down({320, 400});
    pointer.MoveTo({640, 328});
    EXPECT_NEAR(glm::distance(eye.position(), target), 5.0f, 1e-4f);
    EXPECT_TRUE(LooksAt(eye, target));
    EXPECT_NEAR(eye.eulerAngles().y, 45.0f, 0.01f);
    EXPECT_NEAR(eye.eulerAngles().x, 360.0f - 18.0f, 0.01f);
    pointer.Up();
    const Vec3 released = eye.position();
    pointer.MoveTo({100, 100});
    EXPECT_EQ(eye.position(), released) << "nothing moves without the button";
}

TEST(Rotator, TurnsAroundItsOwnAxesByDirectionTimesSpeed) {
    Stage stage(R"({"name": "Wheel", "rotation": [0, 90, 0], "components": [{"type": "Rotator", "dir": [1, 0, 0]}]})");
    stage.game().RunSeconds(0.3);
    // 100 degrees a second about its own x axis, which its yaw of 90 points along the world's -z:
    // its up tips toward +x (about the world's x it would tip toward +z).
    const float turned = glm::radians(100.0f * 19.0f / 60.0f);  // the stage's first frame and 18 more
    const Vec3 up = stage["/Wheel"].up();
    EXPECT_NEAR(up.x, std::sin(turned), 1e-4f);
    EXPECT_NEAR(up.y, std::cos(turned), 1e-4f);
    EXPECT_NEAR(up.z, 0.0f, 1e-4f);
}

TEST(CameraMove, WithOneCameraOrNoneTheArrowsStayOffAndNothingGoesDark) {
    for (const char* cameras : {R"(["/Only"])", "[]"}) {
        Stage stage(std::string(R"(
            {"name": "Only", "components": [{"type": "Camera"}]},
            {"name": "Left", "components": [{"type": "Button"}]},
            {"name": "Right", "components": [{"type": "Button"}]},
            {"name": "Move", "components": [{"type": "CameraMove", "LeftArrow": "/Left", "RightArrow": "/Right",
                                             "Cameras": )") + cameras + "}]}");
        auto& move = *stage.game().Get<CameraMove>("/Move");
        move.MoveRight();
        move.MoveLeft();
        EXPECT_TRUE(stage.game().Object("/Only")->activeSelf()) << cameras;
        EXPECT_FALSE(stage.game().Get<platform::Button>("/Left")->interactable) << cameras;
        EXPECT_FALSE(stage.game().Get<platform::Button>("/Right")->interactable) << cameras;
    }
}

// The orbit rig follows the car; OrbitCamera feeds it the first finger's drag.
const std::string kRig = R"(
    {"name": "Car", "position": [0, 1, 0]},
    {"name": "Eye", "components": [{"type": "Camera"},
        {"type": "FreeLookRig", "follow": "/Car", "radius": 6,
         "xAxis": {"inputAxisName": "Mouse X", "value": 0, "minValue": -180, "maxValue": 180, "wrap": true, "speed": 300},
         "yAxis": {"inputAxisName": "Mouse Y", "value": 20, "minValue": -10, "maxValue": 70, "speed": 90}},
        {"type": "Kelvaro::Menu::OrbitCamera", "_validate": true}]},)" + kButtonInTheMiddle;

TEST(OrbitCamera, FeedsTheFirstFingersDragToTheRigOffTheUi) {
    Stage stage(kRig);
    auto& rig = *stage.game().Get<platform::FreeLookRig>("/Eye");
    platform::Input& input = *stage.game().engine().subsystem<platform::Input>();
    EXPECT_EQ(rig.xAxis.inputAxisName, "");
    EXPECT_EQ(rig.yAxis.inputAxisName, "") << "the rig reads no input of its own";

    // 40 pixels right and 35 up a frame, after the frame the finger lands in.
    input.SetTouch(0, platform::TouchPhase::Began, {200, 600});
    stage.game().RunFrames(1);
    input.SetTouch(0, platform::TouchPhase::Moved, {240, 565});
    stage.game().RunFrames(1);
    EXPECT_FLOAT_EQ(rig.xAxis.inputAxisValue, 40.0f / 50.0f);
    EXPECT_FLOAT_EQ(rig.yAxis.inputAxisValue, 35.0f / 35.0f);
    EXPECT_NEAR(rig.xAxis.value, 0.8f * 300.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(rig.yAxis.value, 20.0f + 90.0f / 60.0f, 1e-3f);
    const Vec3 car = stage["/Car"].position();
    EXPECT_NEAR(glm::distance(stage["/Eye"].position(), car), 6.0f, 1e-4f);
    EXPECT_TRUE(LooksAt(stage["/Eye"], car));
    input.SetTouch(0, platform::TouchPhase::Ended, {240, 565});
    stage.game().RunFrames(1);
    EXPECT_EQ(rig.xAxis.inputAxisValue, 0.0f) << "released";

    // A finger that lands on a button leaves the rig alone.
    input.SetTouch(0, platform::TouchPhase::Began, {640, 360});
    stage.game().RunFrames(1);
    input.SetTouch(0, platform::TouchPhase::Moved, {700, 360});
    stage.game().RunFrames(1);
    EXPECT_EQ(rig.xAxis.inputAxisValue, 0.0f);
}

TEST(OrbitCamera, WithoutTouchesTheInputsStayWhileHeldAndDropOnRelease) {
    Stage stage(kRig);
    auto& rig = *stage.game().Get<platform::FreeLookRig>("/Eye");
    Pointer pointer(stage.game());
    pointer.Down({100, 600});
    rig.xAxis.inputAxisValue = 0.5f;
    pointer.MoveTo({300, 500}, 3);
    EXPECT_EQ(rig.xAxis.inputAxisValue, 0.5f);
    pointer.Up();
    EXPECT_EQ(rig.xAxis.inputAxisValue, 0.0f);
    EXPECT_EQ(rig.yAxis.inputAxisValue, 0.0f);
}

TEST(FreeLookRig, WrapsTheHeadingAndStopsThePitchAtItsLimits) {
    Stage stage(kRig);
    auto& rig = *stage.game().Get<platform::FreeLookRig>("/Eye");
    auto& orbit = *stage.game().Get<Kelvaro::Menu::OrbitCamera>("/Eye");
    orbit.SetEnabled(false);  // the inputs below stay as written
    rig.xAxis.inputAxisValue = 1.0f;
    rig.yAxis.inputAxisValue = 1.0f;
    stage.game().RunSeconds(1.0);
    EXPECT_NEAR(rig.xAxis.value, 300.0f - 360.0f, 1e-2f);
    EXPECT_FLOAT_EQ(rig.yAxis.value, 70.0f);

    // The editor preview puts the axes and the camera at the preview values.
    orbit.OnValidate();
    EXPECT_FLOAT_EQ(rig.xAxis.value, 10.0f);
    EXPECT_FLOAT_EQ(rig.yAxis.value, 10.0f);
    EXPECT_EQ(stage["/Eye"].position(), Vec3(10.0f, 10.0f, 0.0f));
}

}  // namespace
