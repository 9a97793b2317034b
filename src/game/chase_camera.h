#pragma once
// The driving scene's cameras and what sits beside them:
//   - SmoothFollow, the chase camera: behind the car with smoothed turn and height, its field
//     of view widening with speed;
//   - CameraSwitch, which cycles a list of camera objects from a camera button;
//   - SettingsLoader, which applies the stored ambient-sound, light-shaft and bloom switches
//     on its first frame;
//   - Timer, the clock shown as "mm : ss : hh": the time the player has had the car (beside a
//     driving input on its object, it stands still whenever the input holds the car);
//   - Parallax, which slides the texture of a UI image sideways with game time.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/event_channel.h"
#include "core/events.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/runtime/registry.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

class InputSystem;

class SmoothFollow : public platform::Component {
public:
    static constexpr std::string_view TypeName = "SmoothFollow";
    static void Reflect(platform::TypeBuilder<SmoothFollow>& type);

    static constexpr float MphPerMetrePerSecond = 2.2369363f;

    float speedMph() const { return _speed; }
    bool placed() const { return _initialRotationSet; }

    void Start() override;
    void LateUpdate() override;

private:
    platform::TimedRoutine FindCar();
    void SetInitialRotation();
    // The point the camera looks at, for the car turned by `yaw` degrees.
    platform::Vec3 Pivot(float yaw) const;
    void PlaceBehind(const platform::Vec3& pivot, float yaw, float height);

    float _distance = 10.0f;
    float _height = 5.0f;
    float _heightDamping = 2.0f;
    float _rotationDamping = 3.0f;
    platform::Vec3 _offset{0.0f};
    float _minFov = 60.0f;
    float _maxFov = 74.0f;
    bool _initialRotationSet = false;
    float _speed = 0.0f;  // miles per hour, last frame
    float _speedDamp = 30.0f;
    platform::Ref<platform::vehicle::VehicleController> _vehicleController;
    platform::Ref<platform::Rigidbody> _carPhysics;
    platform::Ref<platform::Camera> _currentCamera;
    platform::Ref<platform::GameObject> _target;  // the car's object, for its transform
};

class CameraSwitch : public platform::Component {
public:
    static constexpr std::string_view TypeName = "CameraSwitch";
    static void Reflect(platform::TypeBuilder<CameraSwitch>& type);

    static constexpr std::string_view MainCameraName = "Main Camera";

    // The menu's channels under the names this class has always offered them by, so a
    // camera button bound to SendHideMainCamera reaches the main camera.
    static inline Kelvaro::EventChannel<std::int32_t>& OnStarChanged = Kelvaro::Menu::MenuUIEvents::OnStarChanged;
    static inline Kelvaro::EventChannel<>& OnHideMainCamera = Kelvaro::Menu::MenuUIEvents::OnHideMainCamera;
    static void SendHideMainCamera() { Kelvaro::Menu::MenuUIEvents::SendHideMainCamera(); }

    // Slot 0 is the main camera, filled in on the first frame.
    std::vector<platform::Ref<platform::GameObject>> cameras;

    void NextCamera();
    int current() const { return currentCamera; }

    void Start() override;

private:
    // Slot 0 holds the main camera from the first press on, even one before the first frame.
    void FindMainCamera();
    void SelectCamera(int id);

    platform::Ref<platform::GameObject> mainCamera;
    int currentCamera = 0;
};

class SettingsLoader : public platform::Component {
public:
    static constexpr std::string_view TypeName = "SettingsLoader";
    static void Reflect(platform::TypeBuilder<SettingsLoader>& type);

    platform::Ref<platform::AudioSource> AmbiantSound;
    platform::Ref<platform::Camera> mainCamera;  // the camera tagged "MainCamera" when not set

    void Start() override;
};

class Parallax : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Parallax";
    static void Reflect(platform::TypeBuilder<Parallax>& type);

    float speed = 0.5f;  // texture offset per game second
    float start = 0.0f;  // texture offset at game time 0

    void Update() override;

private:
    platform::Vec2 offset{0.0f};
};

class Timer : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Timer";
    static void Reflect(platform::TypeBuilder<Timer>& type);

    platform::Ref<platform::Text> timerLabel;

    void Start() override;
    void Update() override;

private:
    platform::Ref<InputSystem> _input;  // the driving input beside it, if any
    bool _drove = false;  // the input drove the car in the last frame
    float starttime = 0.0f;
    float timecount = 0.0f;
    int minutes = 0;
    int seconds = 0;
    int fraction = 0;
};
