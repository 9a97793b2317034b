/*
 * Runs the driving scene's view, clock and stored effect switches as separate components that
 * share no state with each other. SmoothFollow first waits for the car in a routine, jumps into
 * place behind it, and only then eases after it each frame. Its smoothing starts from the camera's
 * own transform, so whatever else moves that transform also shifts the next step. CameraSwitch
 * turns whole camera objects on and off, while SettingsLoader reads the preferences once, at
 * start. Timer and Parallax work out their display anew each frame.
 */
#include "game/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pref_keys.h"
#include "game/driving_input.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/effects.h"
#include "platform/runtime/engine.h"

namespace {

constexpr int kOn = 3;  // stored switches are on only at 3

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// A flat vector of length 1: yaw 0 points along +z, yaw 90 along +x.
platform::Vec3 Heading(float yawDegrees) {
    const float yaw = glm::radians(yawDegrees);
    return {std::sin(yaw), 0.0f, std::cos(yaw)};
}

// The signed turn from `from` to `to` in degrees, the short way round: -180 .. 180.
float ShortestTurn(float from, float to) {
    float delta = to - from;
    // Brings the difference into one full circle, also when it is negative: from 350 to 10 gives
    // -340, then 20. From 10 to 350 gives 340, which the next line turns into -20. The clamp
    // catches rounding at the ends.
    delta = std::clamp(delta - std::floor(delta / 360.0f) * 360.0f, 0.0f, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}

}  // namespace

void SmoothFollow::Reflect(platform::TypeBuilder<SmoothFollow>& type) {
    type.Field("_distance", &SmoothFollow::_distance)
        .Field("_height", &SmoothFollow::_height)
        .Field("_heightDamping", &SmoothFollow::_heightDamping)
        .Field("_rotationDamping", &SmoothFollow::_rotationDamping)
        .Field("_offset", &SmoothFollow::_offset)
        .Field("_minFov", &SmoothFollow::_minFov)
        .Field("_maxFov", &SmoothFollow::_maxFov)
        .Field("_speedDamp", &SmoothFollow::_speedDamp);
}

void SmoothFollow::Start() { StartRoutine(FindCar()); }

platform::TimedRoutine SmoothFollow::FindCar() {
    _currentCamera = gameObject().GetComponent<platform::Camera>();
    // The spawner creates the car on its first frame; by the end of ours it is there.
    co_await platform::EndOfFrame{};
    _vehicleController = platform::vehicle::VehicleController::FindFirst(gameObject().scene());
    platform::vehicle::VehicleController* car = _vehicleController.get();
    // Without a car the routine ends here, `placed()` stays false and LateUpdate leaves the camera
    // alone.
    if (!car) co_return;
    _target = &car->gameObject();
    _carPhysics = car->rigidbody();
    SetInitialRotation();
}

platform::Vec3 SmoothFollow::Pivot(float yaw) const {
    // Only the yaw turns the offset, so a car that pitches or rolls does not swing the point
    // looked at.
    return _target->transform().position() + platform::QuatFromEuler({0.0f, yaw, 0.0f}) * _offset;
}

void SmoothFollow::PlaceBehind(const platform::Vec3& pivot, float yaw, float height) {
    const platform::Vec3 direction = Heading(yaw);
    // `height` is a world height, not one above the pivot. With the pivot at (0, 1, 0), yaw 0,
    // distance 10 and height 6, the camera stands at (0, 6, -10). LookAt comes after the move
    // because it aims from the new position.
    transform().SetPosition({pivot.x - direction.x * _distance, height, pivot.z - direction.z * _distance});
    transform().LookAt(pivot);
}

// Places the camera with no easing, so the view does not sweep in from wherever the scene left it.
// The flag comes last and opens LateUpdate.
void SmoothFollow::SetInitialRotation() {
    const float yaw = _target->transform().eulerAngles().y;
    const platform::Vec3 pivot = Pivot(yaw);
    PlaceBehind(pivot, yaw, pivot.y + _height);
    _initialRotationSet = true;
}

void SmoothFollow::LateUpdate() {
    const platform::Rigidbody* body = _carPhysics.get();
    // Also stops the camera when the car or its body is gone after having been found.
    if (!_initialRotationSet || !_target || !body) return;
    const float dt = engine().time().deltaTime();
    const float speed = glm::length(body->velocity());
    _speed = speed * MphPerMetrePerSecond;

    if (platform::Camera* camera = _currentCamera.get()) {
        // With the default 60 and 74 degrees, 50 mph asks for 70, and the upper limit is reached
        // at 70 mph.
        const float wanted = _minFov + std::abs(_speed / 5.0f);
        // Covers a share of the gap each frame; Clamp01 keeps a long frame from overshooting. At a
        // damp of 30, a frame of 0.02 s closes 0.6 of it.
        camera->fieldOfView += (wanted - camera->fieldOfView) * Clamp01(dt * _speedDamp);
        camera->fieldOfView = std::clamp(camera->fieldOfView, _minFov, _maxFov);
    }

    const float wantedYaw = _target->transform().eulerAngles().y;
    const platform::Vec3 pivot = Pivot(wantedYaw);
    const float currentYaw = transform().eulerAngles().y;
    const float currentHeight = transform().position().y;
    // Standing still the camera keeps its bearing, so a car turning on the spot does not
    // swing the view; from 40/3 m/s on it turns at the full rate.
    _rotationDamping = 3.0f * std::min(speed * 3.0f / 40.0f, 1.0f);
    // At the full rate of 3 and 0.02 s, a 90 degree gap closes by 6 percent, 5.4 degrees. Going
    // the short way round avoids a near full spin when the yaw passes 360.
    const float yaw = currentYaw + ShortestTurn(currentYaw, wantedYaw) * Clamp01(_rotationDamping * dt);
    const float height = currentHeight + (pivot.y + _height - currentHeight) * Clamp01(_heightDamping * dt);
    PlaceBehind(pivot, yaw, height);
}

void CameraSwitch::Reflect(platform::TypeBuilder<CameraSwitch>& type) {
    type.Field("cameras", &CameraSwitch::cameras)
        .Operation("NextCamera", &CameraSwitch::NextCamera)
        .Operation("SendHideMainCamera", &CameraSwitch::SendHideMainCamera);
}

void CameraSwitch::Start() { FindMainCamera(); }

void CameraSwitch::FindMainCamera() {
    // Once found, the camera is not searched for again; while it is missing, each press tries
    // anew.
    if (mainCamera) return;
    mainCamera = gameObject().scene().Find(MainCameraName);
    // A list left empty in scene data still has the main camera's slot.
    if (cameras.empty()) cameras.emplace_back();
    cameras.front() = mainCamera;
}

void CameraSwitch::NextCamera() {
    FindMainCamera();
    const int slots = static_cast<int>(cameras.size());
    // Steps through the slots and wraps: with three, 0, 1, 2, then 0.
    currentCamera = currentCamera < slots - 1 ? currentCamera + 1 : 0;
    SelectCamera(currentCamera);
}

void CameraSwitch::SelectCamera(int id) {
    // Everything in the list goes off first, so the camera shown before does not stay on beside
    // the chosen one.
    for (const platform::Ref<platform::GameObject>& camera : cameras)
        if (camera) camera->SetActive(false);
    if (id >= 0 && id < static_cast<int>(cameras.size()))
        if (platform::GameObject* chosen = cameras[static_cast<std::size_t>(id)].get()) {
            // The car's own views step separately (C, gamepad Y): one camera draws at a time.
            platform::vehicle::CameraManager::RestOtherCameras(gameObject().scene(), chosen);
            chosen->SetActive(true);
        }
}

void SettingsLoader::Reflect(platform::TypeBuilder<SettingsLoader>& type) {
    type.Field("AmbiantSound", &SettingsLoader::AmbiantSound).Field("mainCamera", &SettingsLoader::mainCamera);
}

void SettingsLoader::Start() {
    const platform::PreferenceStore& prefs = engine().prefs();
    if (platform::AudioSource* ambience = AmbiantSound.get()) {
        // A key not stored yet reads as 0, so the sound, like the effects below, starts switched
        // off.
        if (prefs.GetInt(Kelvaro::PrefKeys::AmbientSound, 0) == kOn) ambience->Play();
        else ambience->Stop();
    }
    if (!mainCamera)
        if (const platform::GameObject* tagged = gameObject().scene().FindWithTag("MainCamera"))
            mainCamera = tagged->GetComponent<platform::Camera>();
    const platform::Camera* camera = mainCamera.get();
    // The sound has been dealt with by now, so a scene without a camera still gets that setting.
    if (!camera) return;
    if (auto* shafts = camera->gameObject().GetComponent<platform::LightShaftsEffect>())
        shafts->SetEnabled(prefs.GetInt(Kelvaro::PrefKeys::Shaft, 0) == kOn);
    if (auto* bloom = camera->gameObject().GetComponent<platform::BloomEffect>())
        bloom->SetEnabled(prefs.GetInt(Kelvaro::PrefKeys::AmplifyColor, 0) == kOn);
}

void Timer::Reflect(platform::TypeBuilder<Timer>& type) { type.Field("timerLabel", &Timer::timerLabel); }

void Timer::Start() {
    starttime = static_cast<float>(engine().time().time());
    _input = gameObject().GetComponent<InputSystem>();
}

void Timer::Update() {
    // Beside a driving input the clock counts, as the level's does, the frames between two in
    // which the player had the car.
    const InputSystem* input = _input.get();
    const bool drives = !input || input->drives();
    // With no input beside it, the clock is simply game time since Start.
    if (!input) timecount = static_cast<float>(engine().time().time()) - starttime;
    else if (drives && _drove) timecount += engine().time().deltaTime();
    // Kept for the next frame, so it must follow the test above. For frames driven yes, yes, no,
    // yes, yes, only the second and the fifth add time.
    _drove = drives;
    const float t = timecount;
    // 75.5 s splits into 1 minute, 15 seconds and 50 hundredths, shown as "01 : 15 : 50".
    minutes = static_cast<int>(std::floor(t / 60.0f));
    seconds = static_cast<int>(std::floor(std::fmod(t, 60.0f)));
    fraction = static_cast<int>(std::floor(std::fmod(t * 100.0f, 100.0f)));
    if (platform::Text* label = timerLabel.get()) {
        char text[48];
        std::snprintf(text, sizeof text, "%02d : %02d : %02d", minutes, seconds, fraction);
        label->text = text;
    }
}

void Parallax::Reflect(platform::TypeBuilder<Parallax>& type) {
    type.Field("speed", &Parallax::speed).Field("start", &Parallax::start);
}

void Parallax::Update() {
    // Taken from the total time instead of added up per frame, so uneven frames cause no drift:
    // start 0.1 and speed 0.5 give 2.1 after 4 s.
    offset.x = start + static_cast<float>(engine().time().time()) * speed;
    if (platform::Image* image = gameObject().GetComponent<platform::Image>()) image->textureOffset = offset;
}
