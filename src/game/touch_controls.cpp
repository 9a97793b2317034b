/*
 * Runs the on-screen driving controls and the first-level hint, all guided by the stored control
 * type. TouchControls picks what to show at the start and, if that was nothing, waits for a first
 * touch. SteeringWheel is grabbed and released by pointer events; in between, its Update turns the
 * sideways drag into a steering amount for the driving input and moves the knob to match.
 * ControlsHint hides itself at the start unless it is due, and otherwise stays until it is
 * dismissed.
 */
#include "game/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/pref_keys.h"
#include "game/driving_input.h"
#include "game/level_popups.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace Kelvaro::Game {
namespace {

// Plain integers, because the stored control type is read as one and may hold a value that is
// neither of these.
constexpr int kSteer = static_cast<int>(CustomMobileInputType::MobileSteer);
constexpr int kArrows = static_cast<int>(CustomMobileInputType::MobileArrows);

}  // namespace

void TouchControls::Reflect(platform::TypeBuilder<TouchControls>& type) {
    type.Field("_wheel", &TouchControls::_wheel).Field("_arrows", &TouchControls::_arrows).Field("_pedals", &TouchControls::_pedals);
}

void TouchControls::Start() {
    const int type = engine().prefs().GetInt(PrefKeys::ControlType, kSteer);
    const bool touch = type == kSteer || type == kArrows;
    // The arrows are the driving input's to show; it follows the same stored type.
    Show(type == kSteer, type == kArrows, touch);
}

void TouchControls::Update() {
    // Once any control is shown, touches are no longer looked at, so this switch happens at most
    // once.
    if (_anyShown) return;
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (input && input->touchCount() > 0) Show(false, true, true);
}

void TouchControls::Show(bool wheel, bool arrows, bool pedals) {
    if (_wheel) _wheel->SetActive(wheel);
    // False leaves the arrows as they are instead of hiding them, unlike the wheel and the pedals,
    // which follow their flags both ways.
    if (_arrows && arrows) _arrows->SetActive(true);
    if (_pedals) _pedals->SetActive(pedals);
    // Taken from the flags and not from the objects, so a reference that is not set does not keep
    // Update waiting for touches.
    _anyShown = wheel || arrows || pedals;
}

void SteeringWheel::Reflect(platform::TypeBuilder<SteeringWheel>& type) {
    type.Field("_input", &SteeringWheel::_input)
        .Field("_knob", &SteeringWheel::_knob)
        .Field("_knobTravel", &SteeringWheel::_knobTravel)
        .Field("_fullLock", &SteeringWheel::_fullLock)
        .Operation("Grab", &SteeringWheel::Grab)
        .Operation("Release", &SteeringWheel::Release);
}

void SteeringWheel::Grab() {
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (!input) return;
    // The finger that has just come down holds the wheel; with none, the mouse does.
    _finger.reset();
    // If several fingers come down in the same frame, the last one in the list takes the wheel.
    for (int i = 0; i < input->touchCount(); ++i)
        if (input->GetTouch(i).phase == platform::TouchPhase::Began) _finger = input->GetTouch(i).fingerId;
    _held = true;
    // The grab point counts as zero steering, so the car does not jerk wherever on the wheel the
    // finger lands.
    _grabX = Pointer().value_or(platform::Vec2{0.0f}).x;
}

// Update stops steering once _held is false, so the centre position has to be sent to the driving
// input and to the knob here.
void SteeringWheel::Release() {
    _held = false;
    _steering = 0.0f;
    if (InputSystem* input = _input.get()) {
        input->SteerAmount(0.0f);
        input->SteerRelease();
    }
    if (auto* knob = _knob ? _knob->GetComponent<platform::RectTransform>() : nullptr) knob->anchoredPosition.x = 0.0f;
}

std::optional<platform::Vec2> SteeringWheel::Pointer() const {
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (!input) return std::nullopt;
    if (!_finger) return input->mousePosition();
    // Looked up by finger id, since a touch's place in the list can change. A finger no longer
    // listed gives no position, and Update then keeps the last steering until Release.
    for (int i = 0; i < input->touchCount(); ++i)
        if (input->GetTouch(i).fingerId == *_finger) return input->GetTouch(i).position;
    return std::nullopt;
}

void SteeringWheel::Update() {
    if (!_held) return;
    const platform::Input* input = engine().subsystem<platform::Input>();
    const std::optional<platform::Vec2> at = Pointer();
    if (!input || !at) return;
    // In a window 1280 pixels wide, the default share of 0.1 makes full lock 128 pixels, so a drag
    // of 64 to the right steers 0.5 and moves the knob 55. The floor of one pixel avoids dividing
    // by zero.
    const float width = std::max(input->windowSize().x * _fullLock, 1.0f);
    _steering = std::clamp((at->x - _grabX) / width, -1.0f, 1.0f);
    if (InputSystem* driving = _input.get()) driving->SteerAmount(_steering);
    if (auto* knob = _knob ? _knob->GetComponent<platform::RectTransform>() : nullptr)
        knob->anchoredPosition.x = _steering * _knobTravel;
}

void ControlsHint::Reflect(platform::TypeBuilder<ControlsHint>& type) {
    type.Field("_input", &ControlsHint::_input)
        .Field("_text", &ControlsHint::_text)
        .Field("_steerText", &ControlsHint::_steerText)
        .Field("_arrowsText", &ControlsHint::_arrowsText)
        .Field("_keysText", &ControlsHint::_keysText)
        .Operation("Dismiss", &ControlsHint::Dismiss);
}

void ControlsHint::Start() {
    const platform::vehicle::ParkingLogic* level = PlayedLevel(gameObject().scene());
    // Without a played level there is no hint either. The seen mark is written only by Dismiss, so
    // leaving the level with the hint still open brings it back next time.
    const bool first = level && level->levelIndex == 0 && engine().prefs().GetInt(PrefKeys::ControlsHintSeen, 0) != 1;
    if (!first) {
        gameObject().SetActive(false);
        return;
    }
    const int type = engine().prefs().GetInt(PrefKeys::ControlType, kSteer);
    // Any type other than the two touch ones gets the keyboard text.
    if (platform::Text* text = _text.get()) text->text = type == kSteer ? _steerText : type == kArrows ? _arrowsText : _keysText;
}

void ControlsHint::Update() {
    const platform::Input* input = engine().subsystem<platform::Input>();
    const InputSystem* driving = _input.get();
    if ((input && input->GetKeyDown("return")) || (driving && driving->Working())) Dismiss();
}

void ControlsHint::Dismiss() {
    engine().prefs().SetInt(PrefKeys::ControlsHintSeen, 1);
    gameObject().SetActive(false);
}

void RegisterTouchControlComponents(platform::ComponentRegistry& registry) {
    registry.Add<TouchControls>();
    registry.Add<SteeringWheel>();
    registry.Add<ControlsHint>();
}

}  // namespace Kelvaro::Game
