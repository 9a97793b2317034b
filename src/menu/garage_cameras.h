#pragma once
// The garage's cameras: ways of turning the view around the car on show by dragging
// (button 0 of the pointer, or the first finger), an idle spin, and a choice of fixed
// cameras. Each works alone; which of them a garage uses, and on which objects, is scene
// data. Angles are degrees: a pitch below 0 puts a camera above its target, and a heading
// turns +Z toward +X.
#include <string_view>
#include <vector>

#include "platform/camera_rig/free_look_rig.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace platform {
class Input;
}

namespace Kelvaro::Menu {

// Feeds the first finger's drag into the free-look rig on its own object, which does the
// orbiting; the rig reads no input of its own. Off the UI and with button 0 held, each
// moving direction of the drag sets that axis's input (pixels over a divider); otherwise
// both inputs are 0.
class OrbitCamera : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::OrbitCamera";
    static void Reflect(platform::TypeBuilder<OrbitCamera>& type);

    static constexpr std::string_view XAxisName = "Mouse X";
    static constexpr std::string_view YAxisName = "Mouse Y";
    static constexpr int MouseLeftButton = 0;

    // The preview a scene editor shows while `_validate` is set: the rig's axes at the two
    // preview values, and its camera there, facing the rig's look-at target.
    void OnValidate();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static bool IsPointerOverUi(const platform::Input& input);
    void TouchStep(const platform::Input& input);

    float _xPosition = 10.0f;
    float _yPosition = 10.0f;
    float _xMobileSpeedDivider = 50.0f;
    float _yMobileSpeedDivider = 35.0f;
    bool _validate = false;
    platform::FreeLookRig* _freeLookCamera = nullptr;
};

// Orbits its own camera around the car by dragging: a drag across the whole screen turns
// the heading by `_rotationSpeed` degrees, and scrolling while dragging moves the camera
// nearer or farther. A drag that begins over the UI never turns the camera, and frames in
// which the pointer is over the UI are skipped.
class CameraDrag : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::CameraDrag";
    static void Reflect(platform::TypeBuilder<CameraDrag>& type);

    // Takes the camera's current orientation as the orbit's heading and pitch.
    void SetAngles();

    float heading() const { return _xAngle; }
    float pitch() const { return _yAngle; }
    float radius() const { return _radius; }

    void Start() override;
    void Update() override;

private:
    void Orbit(platform::Vec3 direction, float scroll);

    platform::Ref<platform::GameObject> _carTransform;
    float _rotationSpeed = 180.0f;
    float _xAngle = 0.0f;
    float _yAngle = 0.0f;
    float _radius = 5.0f;
    float _minRadius = 1.0f;
    float _maxRadius = 10.0f;
    float _maxY = 60.0f;
    float _minY = 0.0f;
    platform::Camera* _camera = nullptr;
    platform::Vec3 _previousPos{0.0f};
    bool _dragging = false;  // button 0 went down off the UI and is still held
};

// Spins its own object slowly while nothing is pressed. While button 0 is held the spin
// stops and the drag turns the object (half a turn across the screen) and tilts
// `_camera` over it at `_radius`.
class ObjectRotation : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::ObjectRotation";
    static void Reflect(platform::TypeBuilder<ObjectRotation>& type);

    void Update() override;

private:
    void CameraStep(platform::Vec3 direction, float scroll);

    float _rotationSpeed = 5.0f;
    platform::Ref<platform::Camera> _camera;
    float _angleY = 0.0f;
    float _angleX = 0.0f;
    float _radius = 5.0f;
    float _maxY = 60.0f;
    float _minY = 0.0f;
    platform::Vec3 _previousPos{0.0f};
};

// Turns its own object (a camera) around `_target` by dragging, `_distance` behind it.
class MenuCameraMovement : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::MenuCameraMovement";
    static void Reflect(platform::TypeBuilder<MenuCameraMovement>& type);

    void Start() override;
    void Update() override;

private:
    static constexpr int _maxAngle = 180;

    platform::Ref<platform::GameObject> _target;
    float _distance = 5.0f;
    float _sensitivity = 0.0f;
    platform::Vec3 _targetPosition{0.0f};
    platform::Vec3 _previousPosition{0.0f};
    platform::Ref<platform::Camera> _camera;
};

void RegisterGarageCameraComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Menu

// Spins its own object at `speed` degrees a second around its own axes, weighted by `dir`.
class Rotator : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Rotator";
    static void Reflect(platform::TypeBuilder<Rotator>& type);

    platform::Vec3 dir{0.0f};
    float speed = 100.0f;

    void Start() override;
    void Update() override;

private:
    platform::Transform* target = nullptr;
};

// Switches between fixed cameras with two arrows: exactly one of `Cameras` is active after
// a move, and an arrow is interactable only while there is a camera on its side.
class CameraMove : public platform::Component {
public:
    static constexpr std::string_view TypeName = "CameraMove";
    static void Reflect(platform::TypeBuilder<CameraMove>& type);

    std::vector<platform::Ref<platform::GameObject>> Cameras;
    platform::Ref<platform::Button> LeftArrow;
    platform::Ref<platform::Button> RightArrow;

    void MoveLeft();
    void MoveRight();

    void Start() override;

private:
    void Select(int index);
    void UpdateArrows();

    int CameraNum = 0;
};
