/*
 * Turns SDL events and scripted calls into input state that holds still for a frame. Both sources
 * append records to one queue; Simulate clears the last frame's edges, applies the queue in order
 * of arrival, settles touch phases, eases the key axes and then passes the pointers to the UI
 * event system. The read methods look at that applied state, so a queued change is invisible until
 * the next Simulate. Window size, forced axes and capture skip the queue and act at once.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/base/log.h"
#include "platform/input/axis.h"

namespace platform {
namespace {

struct KeyAxis {
    std::string_view name;
    std::array<std::string_view, 2> negative;
    std::array<std::string_view, 2> positive;
    int stick;
    float stickSign;  // SDL's stick y grows downward
};
// Simulate and ReadAxis use a row's index for _keyAxes too, so a new row needs a larger array in
// the header.
constexpr KeyAxis kKeyAxes[] = {
    {"Horizontal", {"left", "a"}, {"right", "d"}, SDL_CONTROLLER_AXIS_LEFTX, 1.0f},
    {"Vertical", {"down", "s"}, {"up", "w"}, SDL_CONTROLLER_AXIS_LEFTY, -1.0f},
};
constexpr float kMouseAxisPerPixel = 0.1f;
// ReadAxis picks these out by index, so their order matters.
constexpr std::string_view kPointerAndTriggerAxes[] = {"Mouse X", "Mouse Y", "Left Trigger", "Right Trigger"};
// SDL's own ids for the mouse events it makes from touches and the touches it makes from the
// mouse: Input makes its own, so it drops SDL's (the macros' casts would trip our warnings).
constexpr Uint32 kTouchMouseId = static_cast<Uint32>(-1);
constexpr SDL_TouchID kMouseTouchId = -1;

// Merges several lambdas into one visitor, letting std::visit choose by the event's type; an event
// type without a handler does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII key names can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// SDL numbers mouse buttons 1 left, 2 middle, 3 right; games count 0 left, 1 right, 2 middle.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // Side buttons 4 and 5 become 3 and 4, the last two slots of _mouse.buttons.
        default: return sdlButton - 1;
    }
}

// Opposite keys cancel to 0, and two keys of the same direction still count as 1. GetKey reads
// false while input is captured, so the eased axes then drift back to 0.
float KeyTarget(const Input& input, const KeyAxis& axis) {
    auto any = [&](const std::array<std::string_view, 2>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return input.GetKey(k); });
    };
    return (any(axis.positive) ? 1.0f : 0.0f) - (any(axis.negative) ? 1.0f : 0.0f);
}

// Device fingers are told apart by SDL's id, scripted ones by their own.
bool SameFinger(const std::optional<SDL_FingerID>& device, int finger, const auto& change) {
    // Two scripted changes both have an empty device and are told apart by finger number; a
    // scripted finger never matches a device one.
    return device == change.device && (device || finger == change.finger);
}

// Sint16 reaches -32768, which divides to slightly less than -1, hence the clamp.
float AxisValue(Sint16 value) { return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

// Edges are recorded on a real change alone, so repeated presses do nothing. A press and release
// within one frame leave held false but both down and up true, so a quick tap is not lost.
void Input::ButtonState::Set(bool pressed) {
    if (pressed == held) return;
    held = pressed;
    (pressed ? down : up) = true;
}

Input::Input(Engine& engine, Vec2 windowSize) : _engine(&engine) { SetWindowSize(windowSize); }

Result<void> Input::EnableGamepads() { return _gamepads.Enable(); }

// Keeps each side at 1 or more: {0, 720} becomes {1, 720}.
void Input::SetWindowSize(Vec2 size) { _windowSize = glm::max(size, Vec2{1.0f}); }

// Names are lower-cased here but not when read, so GetKey("Space") finds nothing while
// GetKey("space") works.
void Input::SetKey(std::string name, bool down) { _queue.emplace_back(KeyChange{Lower(std::move(name)), down}); }
void Input::MovePointer(Vec2 position) { _queue.emplace_back(PointerMove{position}); }
void Input::SetMouseButton(int button, bool down, Vec2 position) {
    _queue.emplace_back(MouseButtonChange{button, down, position});
}
void Input::SetTouch(int fingerId, TouchPhase phase, Vec2 position) {
    _queue.emplace_back(TouchChange{fingerId, std::nullopt, phase, position});
}
void Input::Scroll(Vec2 delta) { _queue.emplace_back(WheelMove{delta}); }

void Input::SetPadAxis(SDL_JoystickID pad, int axis, float value) {
    _queue.emplace_back(PadAxis{pad, axis, std::clamp(value, -1.0f, 1.0f)});
}
void Input::SetPadButtonState(SDL_JoystickID pad, int button, bool down) {
    _queue.emplace_back(PadButton{pad, button, down});
}
void Input::RemovePad(SDL_JoystickID pad) { _queue.emplace_back(PadRemoved{pad}); }
void Input::LoseFocus() { _queue.emplace_back(FocusLost{}); }

// Not queued: the next read sees it. The name is not checked here.
void Input::ForceAxis(const std::string& name, std::optional<float> value) {
    if (value) _forcedAxes[name] = *value;
    else _forcedAxes.erase(name);
}

void Input::Feed(const SDL_Event& e) {
    // The observer also gets events that are dropped below, such as key repeats and SDL's
    // synthetic mouse events.
    if (_feedObserver) _feedObserver(e);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat brings no change of state. A key SDL cannot name yields an empty string
            // and is dropped, because keys are stored by name.
            if (e.key.repeat == 0)
                if (std::string name = Lower(SDL_GetKeyName(e.key.keysym.sym)); !name.empty())
                    _queue.emplace_back(KeyChange{std::move(name), e.type == SDL_KEYDOWN});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != kTouchMouseId)
                _queue.emplace_back(PointerMove{{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != kTouchMouseId)
                _queue.emplace_back(MouseButtonChange{
                    MouseButtonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                    {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}});
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != kTouchMouseId) _queue.emplace_back(WheelMove{{e.wheel.preciseX, e.wheel.preciseY}});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (e.tfinger.touchId != kMouseTouchId) {
                const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                  : TouchPhase::Moved;
                // SDL gives fingers as fractions of the window: (0.5, 0.5) in 1280x720 becomes
                // (640, 360). The size in force on arrival counts; a later resize does not rescale
                // queued touches.
                const Vec2 at = Vec2{e.tfinger.x, e.tfinger.y} * _windowSize;
                // The 0 is a placeholder: with a device id present, ApplyTouch assigns the finger
                // number itself.
                _queue.emplace_back(TouchChange{0, e.tfinger.fingerId, phase, at});
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: _gamepads.Open(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            _gamepads.Close(e.cdevice.which);
            // The device closes at once, but its buttons let go through the queue, after the pad
            // events that arrived before.
            _queue.emplace_back(PadRemoved{e.cdevice.which});
            break;
        case SDL_CONTROLLERAXISMOTION:
            _queue.emplace_back(PadAxis{e.caxis.which, e.caxis.axis, AxisValue(e.caxis.value)});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            _queue.emplace_back(PadButton{e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                SetWindowSize({static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)});
            // Keys let go while another window has the focus would stay down for good.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _queue.emplace_back(FocusLost{});
            break;
        default: break;
    }
}

void Input::Simulate(float) {
    BeginFrame();
    // Deferred changes are older, so they go first. Emptying _deferred beforehand lets Apply put
    // new ones there while this loop runs over a separate list.
    std::vector<Event> events = std::exchange(_deferred, {});
    events.insert(events.end(), std::make_move_iterator(_queue.begin()), std::make_move_iterator(_queue.end()));
    _queue.clear();
    for (const Event& event : events) Apply(event);
    // Phases are settled after all events, so several moves in a frame become one delta. A finger
    // that lands at x 100 and slides to 110 in the same frame reports Began with a delta of 10.
    for (TouchRecord& r : _touches) {
        r.touch.deltaPosition = r.touch.position - r.frameStart;
        r.touch.phase = r.ended                                 ? TouchPhase::Ended
                        : r.began                               ? TouchPhase::Began
                        : r.touch.deltaPosition != Vec2{0.0f} ? TouchPhase::Moved
                                                                : TouchPhase::Stationary;
    }
    const float seconds = _engine->time().unscaledDeltaTime();
    for (std::size_t i = 0; i < std::size(kKeyAxes); ++i)
        _keyAxes[i] = StepAxis(_keyAxes[i], KeyTarget(*this, kKeyAxes[i]), seconds);
    _eventSystem.Process(_captured ? &_engine->overlay() : _engine->activeScene(), Pointers(), PrimaryPointer(),
                         _windowSize);
}

void Input::Draw() {
    const Scene* scene = _captured ? &_engine->overlay() : _engine->activeScene();
    // Lays out only if a pointer could use it and the event system holds no layout for this scene.
    if (scene && hasPointers() && !_eventSystem.HasLayout(*scene))
        _eventSystem.KeepLayout(*scene, LayoutUi(*scene, _windowSize), _windowSize);
}

void Input::BeginFrame() {
    for (auto& [name, key] : _keys) key.down = key.up = false;
    for (ButtonState& b : _mouse.buttons) b.down = b.up = false;
    _mouse.delta = _mouse.scroll = Vec2{0.0f};
    // An ended touch stays listed for its last frame so that game code can read Ended; removing it
    // here also frees its finger number.
    std::erase_if(_touches, [](const TouchRecord& r) { return r.ended; });
    for (TouchRecord& r : _touches) {
        r.began = false;
        r.frameStart = r.touch.position;
    }
}

void Input::Apply(const Event& event) {
    std::visit(Overloaded{
                   [&](const KeyChange& e) { _keys[e.name].Set(e.down); },
                   [&](const PointerMove& e) {
                       MoveMouse(e.position, true);
                       _mouse.real = true;
                   },
                   [&](const MouseButtonChange& e) {
                       // The pointer moves before the button changes, so a click lands where it
                       // happened. This holds even for a button number outside the array, which is
                       // otherwise ignored.
                       MoveMouse(e.position, true);
                       _mouse.real = true;
                       if (e.button >= 0 && e.button < static_cast<int>(_mouse.buttons.size()))
                           _mouse.buttons[static_cast<std::size_t>(e.button)].Set(e.down);
                   },
                   [&](const WheelMove& e) {
                       _mouse.scroll += e.delta;
                       _mouse.real = true;
                   },
                   [&](const TouchChange& e) {
                       // Once a finger's change waits, its later ones wait behind it.
                       const bool waiting = std::any_of(_deferred.begin(), _deferred.end(), [&](const Event& d) {
                           // This lambda alone fills _deferred, and with touches only; any other
                           // event type in there would make std::get throw.
                           const auto& w = std::get<TouchChange>(d);
                           return SameFinger(w.device, w.finger, e);
                       });
                       // If a finger lands, lifts and lands again in one frame, the first Began
                       // applies and the other two wait. Next frame the first record ends and a
                       // second one begins; for a device finger with no others down, the numbers
                       // are 0 and then 1, as 0 is still listed.
                       if (waiting || !ApplyTouch(e)) _deferred.emplace_back(e);
                   },
                   [&](const PadAxis& e) {
                       if (e.axis >= 0 && e.axis < SDL_CONTROLLER_AXIS_MAX)
                           _pads[e.pad].axes[static_cast<std::size_t>(e.axis)] = e.value;
                   },
                   [&](const PadButton& e) { SetPadButton(e.pad, e.button, e.down); },
                   [&](const PadRemoved& e) {
                       // Buttons are released one by one before the pad is erased, so its keys get
                       // their up edge unless another pad still holds them.
                       for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SetPadButton(e.pad, b, false);
                       _pads.erase(e.pad);
                   },
                   [&](const FocusLost&) {
                       // Gamepad buttons live in _keys as well, so they let go too. _pads still
                       // has them held, so such a key goes down again only after the button is
                       // really released.
                       for (auto& [name, key] : _keys) key.Set(false);
                       for (ButtonState& b : _mouse.buttons) b.Set(false);
                   },
               },
               event);
}

void Input::MoveMouse(Vec2 position, bool moves) {
    // Steps add up over the frame: from x 10 to 15 and back to 12 gives a delta of 2. Must run
    // before the position is overwritten.
    if (moves) _mouse.delta += position - _mouse.position;
    _mouse.position = position;
}

// Ended records are skipped, so a finger landing again gets a new one. The returned pointer is
// good only until _touches changes size.
Input::TouchRecord* Input::FindTouch(const TouchChange& change) {
    for (TouchRecord& r : _touches)
        if (!r.ended && SameFinger(r.device, r.touch.fingerId, change)) return &r;
    return nullptr;
}

// Touches that ended this frame still occupy their number. With 0 and 2 taken the result is 1.
int Input::FreeFingerId() const {
    auto used = [&](int id) {
        return std::any_of(_touches.begin(), _touches.end(), [&](const TouchRecord& r) { return r.touch.fingerId == id; });
    };
    int id = 0;
    while (used(id)) ++id;
    return id;
}

// A Began for a finger that is already down is not a new touch; it falls through and acts as a
// move.
bool Input::ApplyTouch(const TouchChange& change) {
    TouchRecord* r = FindTouch(change);
    if (change.phase == TouchPhase::Began && !r) {
        // One live touch at a time acts as the mouse. When it lifts, a finger already down does
        // not take over; the next one to land does.
        const bool driver =
            std::none_of(_touches.begin(), _touches.end(), [](const TouchRecord& t) { return t.drivesMouse && !t.ended; });
        _touches.push_back(TouchRecord{
            .touch = {.fingerId = change.device ? FreeFingerId() : change.finger, .position = change.position},
            .device = change.device,
            .frameStart = change.position,
            .began = true,
            .drivesMouse = driver});
        if (driver) {
            // The pointer jumps to where the finger lands: that is not movement.
            MoveMouse(change.position, false);
            // Takes the mouse out of Pointers, so the UI does not get this press twice, as mouse
            // and as finger.
            _mouse.real = false;
            _mouse.buttons[0].Set(true);
        }
        return true;
    }
    // Changes for unknown fingers are swallowed; returning false would defer them again each
    // frame.
    if (!r || change.phase == TouchPhase::Stationary) return true;
    // Nothing is changed before this return, so the lift's position waits along with it.
    if (change.phase == TouchPhase::Ended && r->began) return false;
    r->touch.position = change.position;
    if (r->drivesMouse) MoveMouse(change.position, true);
    if (change.phase == TouchPhase::Ended) {
        r->ended = true;
        if (r->drivesMouse) _mouse.buttons[0].Set(false);
    }
    return true;
}

void Input::SetPadButton(SDL_JoystickID pad, int button, bool down) {
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return;
    const auto index = static_cast<std::size_t>(button);
    // Pads share one key per button, held while at least one pad holds it: with "a" down on two
    // pads, letting go of one changes nothing.
    auto heldAnywhere = [&] {
        return std::any_of(_pads.begin(), _pads.end(), [&](const auto& p) { return p.second.buttons[index]; });
    };
    const bool before = heldAnywhere();
    _pads[pad].buttons[index] = down;
    if (heldAnywhere() == before) return;
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    // Past the check above the combined state has flipped, so !before is the new one.
    if (name) _keys["gamepad " + Lower(name)].Set(!before);
}

// The pad pushed furthest wins, sign kept: 0.3 and -0.8 give -0.8. The index is not checked, so
// callers must pass a valid SDL axis.
float Input::Stick(int axis) const {
    float value = 0.0f;
    for (const auto& [id, pad] : _pads)
        if (const float v = pad.axes[static_cast<std::size_t>(axis)]; std::abs(v) > std::abs(value)) value = v;
    return value;
}

bool Input::HasAxis(std::string_view name) {
    return std::any_of(std::begin(kKeyAxes), std::end(kKeyAxes), [&](const KeyAxis& a) { return a.name == name; }) ||
           std::find(std::begin(kPointerAndTriggerAxes), std::end(kPointerAndTriggerAxes), name) !=
               std::end(kPointerAndTriggerAxes);
}

// Sources are tried in order: capture, forced value, stick, keys. Forced values come before the
// name checks, so forcing an unknown name gives no warning.
float Input::ReadAxis(std::string_view name, bool raw) const {
    if (_captured) return 0.0f;
    if (auto it = _forcedAxes.find(name); it != _forcedAxes.end()) return it->second;
    for (std::size_t i = 0; i < std::size(kKeyAxes); ++i) {
        const KeyAxis& axis = kKeyAxes[i];
        if (axis.name != name) continue;
        // The stick value is not rescaled past the dead zone: 0.25 reads as 0.25, while 0.1 leaves
        // the axis to the keys.
        if (const float stick = Stick(axis.stick) * axis.stickSign; std::abs(stick) > kStickDeadZone) return stick;
        return raw ? KeyTarget(*this, axis) : _keyAxes[i];
    }
    if (name == kPointerAndTriggerAxes[0]) return _mouse.delta.x * kMouseAxisPerPixel;
    // Window y grows downward, so moving up 10 pixels is a delta of -10 and reads as 1.
    if (name == kPointerAndTriggerAxes[1]) return -_mouse.delta.y * kMouseAxisPerPixel;
    if (name == kPointerAndTriggerAxes[2]) return Stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    if (name == kPointerAndTriggerAxes[3]) return Stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    if (std::find(_warnedAxes.begin(), _warnedAxes.end(), name) == _warnedAxes.end()) {
        _warnedAxes.emplace_back(name);
        _engine->log().Warning("unknown input axis '" + std::string(name) + "' reads 0");
    }
    return 0.0f;
}

// Unknown names share a static unpressed state, so reading a key never adds it to _keys and the
// reference stays valid.
const Input::ButtonState& Input::Key(std::string_view name) const {
    static constexpr ButtonState kNeverPressed;
    auto it = _keys.find(name);
    return _captured || it == _keys.end() ? kNeverPressed : it->second;
}

const Input::ButtonState& Input::MouseButton(int button) const {
    static constexpr ButtonState kNoSuchButton;
    const bool known = !_captured && button >= 0 && button < static_cast<int>(_mouse.buttons.size());
    return known ? _mouse.buttons[static_cast<std::size_t>(button)] : kNoSuchButton;
}

// A lifted finger is still passed on in its last frame, as up and no longer held, so the UI sees
// the release. The final flag marks that end; the mouse, which outlasts its clicks, never sets it.
std::vector<PointerSample> Input::Pointers() const {
    std::vector<PointerSample> pointers;
    if (_mouse.real) {
        const ButtonState& b = _mouse.buttons[0];
        pointers.push_back({kMousePointer, _mouse.position, b.down, b.up, b.held, false});
    }
    for (const TouchRecord& r : _touches)
        pointers.push_back({r.touch.fingerId, r.touch.position, r.began, r.ended, !r.ended, r.ended});
    return pointers;
}

// A driving finger stays primary through the frame it lifts in. Should another driver land in that
// same frame, the lifting one, earlier in the list, is returned. Fingers that do not drive the
// mouse give nullopt.
std::optional<int> Input::PrimaryPointer() const {
    if (_mouse.real) return kMousePointer;
    for (const TouchRecord& r : _touches)
        if (r.drivesMouse) return r.touch.fingerId;
    return std::nullopt;
}

}  // namespace platform
