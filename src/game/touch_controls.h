#pragma once
// The on-screen driving controls around the driving input (driving_input.h):
//   - TouchControls shows the ones the stored control type asks for: "Steer" (0) the steering
//     wheel and the pedals, "Arrows" (1) the arrows (shown by the input itself) and the pedals.
//     Any other type shows none until a finger touches the screen: then arrows and pedals
//     appear, so that a touch screen is never left without controls.
//   - SteeringWheel turns a drag across the wheel into steering, as far as the drag goes.
//   - ControlsHint, once ever, on the first career level: how to drive with the stored control
//     type, over a level that waits (its window holds the drive) until the player has read it:
//     GOT IT, Enter, the back key, or simply starting to drive close it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

class InputSystem;

namespace Kelvaro::Game {

class TouchControls : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::TouchControls";
    static void Reflect(platform::TypeBuilder<TouchControls>& type);

    void Start() override;
    void Update() override;

private:
    void Show(bool wheel, bool arrows, bool pedals);

    platform::Ref<platform::GameObject> _wheel;
    platform::Ref<platform::GameObject> _arrows;
    platform::Ref<platform::GameObject> _pedals;
    bool _anyShown = false;
};

class SteeringWheel : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::SteeringWheel";
    static void Reflect(platform::TypeBuilder<SteeringWheel>& type);

    // Bound to the wheel's pointer down and up.
    void Grab();
    void Release();

    float steering() const { return _steering; }

    void Update() override;

private:
    // Where the finger (or the mouse) that holds the wheel is, in window pixels.
    std::optional<platform::Vec2> Pointer() const;

    platform::Ref<InputSystem> _input;
    platform::Ref<platform::GameObject> _knob;  // slides with the steering
    float _knobTravel = 110.0f;  // reference pixels from the centre at full lock
    float _fullLock = 0.1f;      // the drag, as a share of the window's width, that gives full lock
    std::optional<int> _finger;  // none: the mouse holds it
    float _grabX = 0.0f;
    bool _held = false;
    float _steering = 0.0f;
};

class ControlsHint : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::ControlsHint";
    static void Reflect(platform::TypeBuilder<ControlsHint>& type);

    // Closes it for good.
    void Dismiss();

    void Start() override;
    void Update() override;

private:
    platform::Ref<InputSystem> _input;
    platform::Ref<platform::Text> _text;
    std::string _steerText;   // the steering wheel and the pedals
    std::string _arrowsText;  // the arrows and the pedals
    std::string _keysText;    // the keyboard, with no controls on screen
};

void RegisterTouchControlComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Game
