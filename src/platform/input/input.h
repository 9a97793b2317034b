#pragma once
// The input devices (keyboard, mouse, touches, gamepads) as game code reads them, and the
// UI event system they drive. One Input lives among the engine's subsystems, in headless
// runs too (where only scripts feed it); components reach it with
// engine().subsystem<Input>().
//
// Feeding and frames: the window loop hands every SDL event to Feed; scripts and tests use
// the scripted calls below, which have the same effect. What arrives up to step 1 of a
// frame (window events, scripts, posted continuations) takes effect together at step 3,
// before any component step reads input; "down", "up" and deltas then hold for that one
// frame. Axes ease with the frame's unscaled delta time, so pausing does not freeze them.
// A finger that lifts in the frame it touched down lifts in the next one, so every touch
// is seen to begin.
//
// Positions are window pixels (SDL's window coordinates, as mouse events give them),
// origin at the window's top-left corner, y down.
//
// Keys are SDL key names lower-cased: "a".."z", "0".."9", "up", "down", "left", "right",
// "space", "escape", "return", "left shift", "f11", ... Gamepad buttons are keys named
// "gamepad " and SDL's button name: "gamepad a", "gamepad b", "gamepad x", "gamepad y",
// "gamepad start", ... Mouse buttons: 0 left, 1 right, 2 middle. The first finger down
// also acts as mouse button 0 and drags the pointer.
//
// Axes, by name:
//   "Horizontal"      left/right arrows or a/d; the left stick's x
//   "Vertical"        down/up arrows or s/w; the left stick's y, up positive
//                     (keys ease toward their target, see axis.h; a stick beyond the dead
//                     zone takes over, unsmoothed)
//   "Mouse X"/"Mouse Y"  pointer movement this frame, 0.1 a pixel, y up positive
//   "Left Trigger"/"Right Trigger"  gamepad triggers, 0..1
// An unknown name reads 0 and warns once. ForceAxis holds any name at a value.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <SDL.h>

#include "platform/input/gamepads.h"
#include "platform/runtime/engine.h"
#include "platform/ui/event_system.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;  // the lowest id free when the finger touched down
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input : public Subsystem {
public:
    static constexpr Vec2 kDefaultWindowSize{1280.0f, 720.0f};
    static constexpr float kStickDeadZone = 0.2f;
    // Whether `name` is one of the axes above (scripts may name no other).
    static bool HasAxis(std::string_view name);

    explicit Input(Engine& engine, Vec2 windowSize = kDefaultWindowSize);

    // --- devices
    void Feed(const SDL_Event& event);
    // Opens connected controllers and those plugged in later; fails with SDL's reason.
    Result<void> EnableGamepads();

    // --- scripted equivalents of device events
    void SetKey(std::string name, bool down);
    void MovePointer(Vec2 position);
    void SetMouseButton(int button, bool down, Vec2 position);
    // Began, Moved or Ended for the finger `fingerId`.
    void SetTouch(int fingerId, TouchPhase phase, Vec2 position);
    void Scroll(Vec2 delta);
    // Holds GetAxis and GetAxisRaw of `name` at `value`; nullopt lets the devices back.
    void ForceAxis(const std::string& name, std::optional<float> value);
    // Takes effect at once: touch positions from SDL are fractions of it.
    void SetWindowSize(Vec2 size);
    // A gamepad by SDL's instance id: a stick or trigger at -1..1 (SDL_GameControllerAxis),
    // a button (SDL_GameControllerButton), the pad unplugged.
    void SetPadAxis(SDL_JoystickID pad, int axis, float value);
    void SetPadButtonState(SDL_JoystickID pad, int button, bool down);
    void RemovePad(SDL_JoystickID pad);
    // The window lost the focus: every key and mouse button lets go.
    void LoseFocus();

    // Sees every device event as it arrives, before Input handles it (the run's recorder).
    void SetFeedObserver(std::function<void(const SDL_Event&)> observer) { _feedObserver = std::move(observer); }

    // While captured (a full-screen ad is up), pointers go to the engine's overlay and game
    // code reads no keys, buttons, touches, scrolling or axes.
    void SetCaptured(bool captured) { _captured = captured; }
    bool captured() const { return _captured; }

    // --- reading, from step 3 of a frame on
    bool GetKey(std::string_view name) const { return Key(name).held; }
    bool GetKeyDown(std::string_view name) const { return Key(name).down; }
    bool GetKeyUp(std::string_view name) const { return Key(name).up; }
    bool GetMouseButton(int button) const { return MouseButton(button).held; }
    bool GetMouseButtonDown(int button) const { return MouseButton(button).down; }
    bool GetMouseButtonUp(int button) const { return MouseButton(button).up; }
    Vec2 mousePosition() const { return _mouse.position; }
    Vec2 mouseScrollDelta() const { return _captured ? Vec2{0.0f} : _mouse.scroll; }  // y positive away from the player
    int touchCount() const { return _captured ? 0 : static_cast<int>(_touches.size()); }
    const Touch& GetTouch(int index) const { return _touches.at(static_cast<std::size_t>(index)).touch; }
    float GetAxis(std::string_view name) const { return ReadAxis(name, false); }
    float GetAxisRaw(std::string_view name) const { return ReadAxis(name, true); }
    Vec2 windowSize() const { return _windowSize; }
    EventSystem& eventSystem() { return _eventSystem; }
    const EventSystem& eventSystem() const { return _eventSystem; }

    // Whether the mouse or a finger is on the window (the UI's layout is then kept for it).
    bool hasPointers() const { return _mouse.real || !_touches.empty(); }

    // Step 3: applies what arrived, eases the axes and runs the frame's pointer events.
    void Simulate(float gameSeconds) override;
    // Step 8, after the renderer: a frame that drew nothing lays the UI out for the next
    // frame's pointers all the same, so they hit the UI of the same moment either way.
    void Draw() override;
    void SceneUnloading(Scene& scene) override { _eventSystem.Forget(scene); }

private:
    struct ButtonState {
        bool held = false;
        bool down = false;  // this frame
        bool up = false;    // this frame
        void Set(bool pressed);
    };
    struct TouchRecord {
        Touch touch;
        std::optional<SDL_FingerID> device;  // none for scripted fingers
        Vec2 frameStart{0.0f};
        bool began = false;
        bool ended = false;
        bool drivesMouse = false;
    };
    struct Pad {
        std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
        std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
    };

    struct KeyChange { std::string name; bool down; };
    struct PointerMove { Vec2 position; };
    struct MouseButtonChange { int button; bool down; Vec2 position; };
    struct WheelMove { Vec2 delta; };
    struct TouchChange { int finger; std::optional<SDL_FingerID> device; TouchPhase phase; Vec2 position; };
    struct PadAxis { SDL_JoystickID pad; int axis; float value; };
    struct PadButton { SDL_JoystickID pad; int button; bool down; };
    struct PadRemoved { SDL_JoystickID pad; };
    struct FocusLost {};
    using Event = std::variant<KeyChange, PointerMove, MouseButtonChange, WheelMove, TouchChange, PadAxis, PadButton,
                               PadRemoved, FocusLost>;

    void BeginFrame();
    void Apply(const Event& event);
    // False when the change waits for the next frame.
    bool ApplyTouch(const TouchChange& change);
    void SetPadButton(SDL_JoystickID pad, int button, bool down);
    // `moves`: the change counts as pointer movement ("Mouse X", "Mouse Y").
    void MoveMouse(Vec2 position, bool moves);
    const ButtonState& Key(std::string_view name) const;
    const ButtonState& MouseButton(int button) const;
    TouchRecord* FindTouch(const TouchChange& change);
    int FreeFingerId() const;
    float Stick(int axis) const;
    float ReadAxis(std::string_view name, bool raw) const;
    std::vector<PointerSample> Pointers() const;
    std::optional<int> PrimaryPointer() const;

    Engine* _engine;
    Vec2 _windowSize;
    Gamepads _gamepads;
    std::vector<Event> _queue;
    std::vector<Event> _deferred;

    std::map<std::string, ButtonState, std::less<>> _keys;
    struct {
        Vec2 position{0.0f};
        Vec2 delta{0.0f};
        Vec2 scroll{0.0f};
        std::array<ButtonState, 5> buttons{};
        bool real = false;  // a mouse, not a finger, moved the pointer last
    } _mouse;
    std::vector<TouchRecord> _touches;
    std::map<SDL_JoystickID, Pad> _pads;
    std::array<float, 2> _keyAxes{};  // eased Horizontal, Vertical
    std::map<std::string, float, std::less<>> _forcedAxes;
    mutable std::vector<std::string> _warnedAxes;  // so a typo in game code warns once, not every frame
    EventSystem _eventSystem;
    std::function<void(const SDL_Event&)> _feedObserver;
    bool _captured = false;
};

}  // namespace platform
