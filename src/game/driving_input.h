#pragma once
// The driving input: turns the player's controls into the throttle, steering and handbrake of
// the scene's car. With the keyboard type it reads the "Vertical" and "Horizontal" axes (arrows,
// WASD and the left stick), the space bar and the gamepad's triggers every frame; with the mobile
// type the on-screen controls set the values through the operations below, bound to their
// pointer down and up in scene data. Either way the values reach the car every frame.
// A stored "ControlType" of 1 (on-screen arrows) shows the arrows and makes the type mobile.
// The type then follows the device in hand: an on-screen control pressed makes it mobile, a
// driving key, stick or trigger used makes it keyboard again, so that the phone's controls
// work whatever the scene chose and a keyboard plugged into a phone still drives.
//
// The car is the one the car spawner creates on its own first frame; the input takes it the
// first frame it is there.
//
// The player has the car only while nothing stands in front of the drive: no full-screen ad,
// no window that holds the drive (HoldsDrive: the pause dialog, the finish and failure
// windows, the controls hint), no ended level, and no fade of the scene transition. Until then
// the car is held on its handbrake with no throttle or steering, and the career level's clock
// stands still, so a level's time counts only what the player could drive. The camera key
// (C, gamepad Y) works whatever the control type, from the first frame and through the fades,
// but not behind an ad or such a window.
#include <array>
#include <string_view>
#include <vector>

#include "core/event_channel.h"
#include "core/pref_keys.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/runtime/registry.h"
#include "platform/vehicle/vehicle.h"

namespace platform {
class Input;
}

enum class InputType { Keyboard = 0, Mobile = 1 };

template <>
struct platform::EnumNames<InputType> {
    static constexpr std::array values{std::pair{std::string_view{"Keyboard"}, InputType::Keyboard},
                                       std::pair{std::string_view{"Mobile"}, InputType::Mobile}};
};

class InputSystem : public platform::Component {
public:
    static constexpr std::string_view TypeName = "InputSystem";
    static void Reflect(platform::TypeBuilder<InputSystem>& type);

    // A gamepad trigger counts as pressed from half way down.
    static constexpr float TriggerPressed = 0.5f;

    InputType controllType = InputType::Keyboard;
    bool autoSwitch = false;  // forces the mobile type on the first frame
    platform::Ref<platform::GameObject> arrowKeys;

    // For the on-screen controls.
    void ThrottleForward() { OnScreen(); motorInput = 1.0f; }
    void ThrottleBackwards() { OnScreen(); motorInput = -1.0f; }
    void ThrottleRelease() { OnScreen(); motorInput = 0.0f; }
    // Reverses from standstill, otherwise lets the throttle go; the flag is Brake's.
    void HandBrake();
    void Steer(bool state) { OnScreen(); steerInput = state ? 1.0f : -1.0f; }
    // The steering wheel's share of full lock, -1 .. 1.
    void SteerAmount(float amount);
    // Only the on-screen steering lets go here: the keyboard sets the steering every frame.
    void SteerRelease();
    void Brake(bool state) { OnScreen(); handBrake = state; }

    void SubscribeSkidEnable(const Kelvaro::EventChannel<>::Listener& listener) { OnSkidEnable.Subscribe(listener); }
    void UnsubscribeSkidEnable(const Kelvaro::EventChannel<>::Listener& listener) { OnSkidEnable.Unsubscribe(listener); }

    // The car took the player's controls this frame.
    bool drives() const { return _drives; }
    // A driving key, stick, trigger or on-screen control is worked now, whether or not the car
    // takes it (a hint waiting for the player to start goes on this).
    bool Working() const;

    void Start() override;
    void Update() override;

private:
    float motorInput = 0.0f;  // -1, 0 or +1
    float steerInput = 0.0f;  // -1 left .. +1 right
    bool handBrake = false;
    bool brakePedal = false;  // down, S or the left trigger: the brake that turns into reverse

    platform::TimedRoutine FindCar();
    void TakeCar();
    // An ad is up, a window that holds the drive is shown, or the level is over.
    bool Held() const;
    void ReadKeyboard();
    void ReadCameraKey(const platform::Input& input);
    void OnScreen() { controllType = InputType::Mobile; }
    // A driving key, stick or trigger is in use.
    bool KeyboardDriving(const platform::Input& input) const;
    // Kept for a skid effect to come: nothing sends the event yet.
    void SendSkidEnable() { OnSkidEnable.Send(); }

    platform::Ref<platform::vehicle::VehicleController> controller;
    platform::Ref<platform::vehicle::CameraManager> camManager;
    platform::Ref<platform::Rigidbody> _controllerRB;
    Kelvaro::EventChannel<> OnSkidEnable;
    bool _carSought = false;  // the first frame's search for the car is over
    bool _drives = false;
    platform::Ref<platform::vehicle::ParkingLogic> _level;  // the career level being played, if any
    std::vector<platform::Ref<platform::Component>> _holds;  // the scene's HoldsDrive windows
};

namespace Kelvaro::Game {

// Marks a window that holds the drive while it is shown: the car takes no input, the camera
// key does nothing and the level's clock stands still.
class HoldsDrive : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::HoldsDrive";
    static void Reflect(platform::TypeBuilder<HoldsDrive>&) {}
};

}  // namespace Kelvaro::Game

namespace Kelvaro::Game {

enum class CustomMobileInputType { MobileSteer = 0, MobileArrows = 1, Keyboard = 3 };

}  // namespace Kelvaro::Game

template <>
struct platform::EnumNames<Kelvaro::Game::CustomMobileInputType> {
    using T = Kelvaro::Game::CustomMobileInputType;
    static constexpr std::array values{std::pair{std::string_view{"MobileSteer"}, T::MobileSteer},
                                       std::pair{std::string_view{"MobileArrows"}, T::MobileArrows},
                                       std::pair{std::string_view{"Keyboard"}, T::Keyboard}};
};

namespace Kelvaro::Game {

// A driving input whose scene fixes the control scheme: it stores it under "ControlType" on
// creation, before the input reads that key on its first frame.
class CustomInputSystem : public InputSystem {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::CustomInputSystem";
    static void Reflect(platform::TypeBuilder<CustomInputSystem>& type);

    void Awake() override;

private:
    CustomMobileInputType _controllType = CustomMobileInputType::Keyboard;
    const std::string_view _controllTypePrefName = PrefKeys::ControlType;
};

}  // namespace Kelvaro::Game
