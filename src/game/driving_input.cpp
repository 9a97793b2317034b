#include "game/driving_input.h"

#include <algorithm>

#include "game/level_popups.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "scenes/scene_transition.h"

namespace {

constexpr int kControlTypeArrows = static_cast<int>(Kelvaro::Game::CustomMobileInputType::MobileArrows);

}  // namespace

void InputSystem::Reflect(platform::TypeBuilder<InputSystem>& type) {
    type.Field("controllType", &InputSystem::controllType)
        .Field("autoSwitch", &InputSystem::autoSwitch)
        .Field("arrowKeys", &InputSystem::arrowKeys)
        .Operation("ThrottleForward", &InputSystem::ThrottleForward)
        .Operation("ThrottleBackwards", &InputSystem::ThrottleBackwards)
        .Operation("ThrottleRelease", &InputSystem::ThrottleRelease)
        .Operation("HandBrake", &InputSystem::HandBrake)
        .Operation("Steer", &InputSystem::Steer)
        .Operation("SteerAmount", &InputSystem::SteerAmount)
        .Operation("SteerRelease", &InputSystem::SteerRelease)
        .Operation("Brake", &InputSystem::Brake);
}

void InputSystem::HandBrake() {
    OnScreen();
    const platform::Rigidbody* body = _controllerRB.get();
    motorInput = body && body->IsSleeping() ? -1.0f : 0.0f;
}

void InputSystem::SteerAmount(float amount) {
    OnScreen();
    steerInput = std::clamp(amount, -1.0f, 1.0f);
}

void InputSystem::SteerRelease() {
    if (controllType == InputType::Mobile) steerInput = 0.0f;
}

void InputSystem::Start() {
    _level = Kelvaro::Game::PlayedLevel(gameObject().scene());
    for (Kelvaro::Game::HoldsDrive* hold : gameObject().scene().FindObjectsOfType<Kelvaro::Game::HoldsDrive>(true))
        _holds.emplace_back(hold);
    // The level's clock waits until the car first takes the player's controls.
    if (platform::vehicle::ParkingLogic* level = _level.get()) level->RunClock(false);
    StartRoutine(FindCar());
}

platform::TimedRoutine InputSystem::FindCar() {
    if (autoSwitch) controllType = InputType::Mobile;
    camManager = gameObject().GetComponent<platform::vehicle::CameraManager>();
    const bool arrows = engine().prefs().GetInt(Kelvaro::PrefKeys::ControlType, 0) == kControlTypeArrows;
    if (platform::GameObject* keys = arrowKeys.get()) keys->SetActive(arrows);
    // Arrows on screen are the player's choice of controls: under the keyboard type every
    // frame would overwrite what they set, and they would show but never drive.
    if (arrows) controllType = InputType::Mobile;
    // The spawner creates the car on its first frame: the every-frame step takes it then, and
    // by the end of this frame it is there in any case.
    co_await platform::EndOfFrame{};
    TakeCar();
    _carSought = true;
}

void InputSystem::TakeCar() {
    if (controller) return;
    controller = platform::vehicle::VehicleController::FindFirst(gameObject().scene());
    _controllerRB = controller ? controller->rigidbody() : nullptr;
    // The driving scene's controls carry no cameras of their own: the car brings its views.
    if (!camManager && controller) camManager = controller->gameObject().GetComponent<platform::vehicle::CameraManager>();
}

bool InputSystem::Held() const {
    if (const platform::Input* input = engine().subsystem<platform::Input>(); input && input->captured()) return true;
    if (const platform::vehicle::ParkingLogic* level = _level.get();
        level && level->result() != platform::vehicle::LevelResult::Playing)
        return true;
    return std::any_of(_holds.begin(), _holds.end(),
                       [](const platform::Ref<platform::Component>& hold) { return hold && hold->isActiveAndEnabled(); });
}

void InputSystem::Update() {
    if (!_carSought) TakeCar();
    const bool held = Held();
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (input && !held) ReadCameraKey(*input);
    platform::vehicle::VehicleController* car = controller.get();
    _drives = car && !held && !Kelvaro::Scenes::SceneTransition::Covering(engine());
    if (platform::vehicle::ParkingLogic* level = _level.get()) level->RunClock(_drives);
    if (!car) return;
    if (!_drives) {
        // No hand on the wheel: the car stands on its handbrake, and what the controls hold
        // now waits for the player to have the car again.
        car->SetBrakePedal(false);
        car->Move(0.0f, 0.0f, true);
        return;
    }
    if (controllType == InputType::Mobile && input && KeyboardDriving(*input)) controllType = InputType::Keyboard;
    if (controllType == InputType::Keyboard) ReadKeyboard();
    car->SetBrakePedal(controllType == InputType::Keyboard && brakePedal);
    car->Move(motorInput, steerInput, handBrake);
}

bool InputSystem::Working() const {
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (input && !input->captured() && KeyboardDriving(*input)) return true;
    return controllType == InputType::Mobile && (motorInput != 0.0f || steerInput != 0.0f || handBrake);
}

void InputSystem::ReadCameraKey(const platform::Input& input) {
    const bool nextCamera = input.GetKeyDown("c") || input.GetKeyDown("gamepad y");
    if (platform::vehicle::CameraManager* cameras = camManager.get(); cameras && nextCamera) cameras->NextCamera();
}

bool InputSystem::KeyboardDriving(const platform::Input& input) const {
    // Raw axes: an eased one keeps moving for a moment after its key was let go.
    return input.GetAxisRaw("Vertical") != 0.0f || input.GetAxisRaw("Horizontal") != 0.0f || input.GetKey("space") ||
           input.GetAxis("Right Trigger") >= TriggerPressed || input.GetAxis("Left Trigger") >= TriggerPressed;
}

// The keyboard never reverses by itself: holding back brakes like the handbrake, and the car's
// controller backs up once it stands with that brake held. A gamepad drives the same way, its
// right trigger as the throttle and its left one as the brake.
void InputSystem::ReadKeyboard() {
    const platform::Input* input = engine().subsystem<platform::Input>();
    if (!input) return;
    const float vertical = input->GetAxis("Vertical");
    const bool gas = vertical > 0.0f || input->GetAxis("Right Trigger") >= TriggerPressed;
    motorInput = gas ? 1.0f : 0.0f;
    steerInput = input->GetAxis("Horizontal");
    brakePedal = vertical < 0.0f || input->GetAxis("Left Trigger") >= TriggerPressed;
    handBrake = input->GetKey("space") || brakePedal;
}

namespace Kelvaro::Game {

void CustomInputSystem::Reflect(platform::TypeBuilder<CustomInputSystem>& type) {
    type.Base<InputSystem>().Field("_controllType", &CustomInputSystem::_controllType);
}

void CustomInputSystem::Awake() {
    engine().prefs().SetInt(_controllTypePrefName, static_cast<int>(_controllType));
}

}  // namespace Kelvaro::Game
