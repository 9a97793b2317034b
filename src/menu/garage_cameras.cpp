#include "menu/garage_cameras.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/runtime/engine.h"

namespace Kelvaro::Menu {
namespace {

using platform::Vec3;

constexpr int kButton = 0;  // the pointer button every drag here follows

platform::Input* InputOf(const platform::Component& component) {
    return component.engine().subsystem<platform::Input>();
}

// The pointer in `camera`'s viewport. Window pixels count y down from the top, the
// camera's screen points up from the bottom.
Vec3 PointerViewport(const platform::Camera& camera, const platform::Input& input) {
    const platform::Vec2 pointer = input.mousePosition();
    return camera.ScreenToViewportPoint({pointer.x, camera.screenSize().y - pointer.y, 0.0f});
}

// (0, 0, radius) turned first around x by `pitch`, then around y by `heading`.
Vec3 OrbitOffset(float pitch, float heading, float radius) {
    return platform::QuatFromEuler({pitch, heading, 0.0f}) * Vec3(0.0f, 0.0f, radius);
}

void PlaceAround(platform::Transform& camera, const Vec3& centre, const Vec3& offset) {
    camera.SetPosition(centre + offset);
    camera.LookAt(centre);
}

// A zoom step: nearer as the wheel turns away from the player.
float Zoom(float radius, float scroll, float nearest, float farthest) {
    return std::clamp(radius - scroll, nearest, std::max(nearest, farthest));
}

// Into [0, 360), whatever a step added.
float WrapHeading(float degrees) {
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

// An Euler angle of [0, 360) as the signed turn it stands for, in (-180, 180].
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

}  // namespace

// --- OrbitCamera ---------------------------------------------------------------------

void OrbitCamera::Reflect(platform::TypeBuilder<OrbitCamera>& type) {
    type.Field("_xPosition", &OrbitCamera::_xPosition)
        .Field("_yPosition", &OrbitCamera::_yPosition)
        .Field("_xMobileSpeedDivider", &OrbitCamera::_xMobileSpeedDivider)
        .Field("_yMobileSpeedDivider", &OrbitCamera::_yMobileSpeedDivider)
        .Field("_validate", &OrbitCamera::_validate)
        .Operation("OnValidate", &OrbitCamera::OnValidate);
}

void OrbitCamera::Awake() { _freeLookCamera = gameObject().GetComponent<platform::FreeLookRig>(); }

void OrbitCamera::Start() {
    if (!_freeLookCamera) return;
    _freeLookCamera->xAxis.inputAxisName.clear();
    _freeLookCamera->yAxis.inputAxisName.clear();
}

void OrbitCamera::Update() {
    const platform::Input* input = InputOf(*this);
    if (!_freeLookCamera || !input) return;
    if (input->GetMouseButton(MouseLeftButton) && !IsPointerOverUi(*input)) {
        TouchStep(*input);
        return;
    }
    _freeLookCamera->xAxis.inputAxisValue = 0.0f;
    _freeLookCamera->yAxis.inputAxisValue = 0.0f;
}

bool OrbitCamera::IsPointerOverUi(const platform::Input& input) {
    if (input.touchCount() == 0) return false;
    return input.eventSystem().IsPointerOverGameObject(input.GetTouch(0).fingerId);
}

void OrbitCamera::TouchStep(const platform::Input& input) {
    if (input.touchCount() == 0) return;
    // Up the screen is positive, as the rig and the "Mouse Y" axis count it.
    const platform::Vec2 moved = input.GetTouch(0).deltaPosition * platform::Vec2(1.0f, -1.0f);
    if (input.GetAxis(XAxisName) != 0.0f) _freeLookCamera->xAxis.inputAxisValue = moved.x / _xMobileSpeedDivider;
    if (input.GetAxis(YAxisName) != 0.0f) _freeLookCamera->yAxis.inputAxisValue = moved.y / _yMobileSpeedDivider;
}

void OrbitCamera::OnValidate() {
    if (!_validate || !_freeLookCamera) return;
    _freeLookCamera->xAxis.value = _xPosition;
    _freeLookCamera->yAxis.value = _yPosition;
    _freeLookCamera->ForceCameraPosition(
        {_xPosition, _yPosition, 0.0f},
        platform::LookRotation(_freeLookCamera->LookAtPoint() - transform().position()));
}

// --- CameraDrag ----------------------------------------------------------------------

void CameraDrag::Reflect(platform::TypeBuilder<CameraDrag>& type) {
    type.Field("_carTransform", &CameraDrag::_carTransform)
        .Field("_rotationSpeed", &CameraDrag::_rotationSpeed)
        .Field("_xAngle", &CameraDrag::_xAngle)
        .Field("_yAngle", &CameraDrag::_yAngle)
        .Field("_radius", &CameraDrag::_radius)
        .Field("_minRadius", &CameraDrag::_minRadius)
        .Field("_maxRadius", &CameraDrag::_maxRadius)
        .Field("_maxY", &CameraDrag::_maxY)
        .Field("_minY", &CameraDrag::_minY)
        .Operation("SetAngles", &CameraDrag::SetAngles);
}

void CameraDrag::SetAngles() {
    const Vec3 euler = transform().eulerAngles();
    // Signed, so a camera looking slightly up is not taken for one looking steeply down.
    _yAngle = -Signed(euler.x);
    _xAngle = euler.y - 180.0f;
}

void CameraDrag::Start() { _camera = gameObject().GetComponent<platform::Camera>(); }

void CameraDrag::Update() {
    const platform::Input* input = InputOf(*this);
    if (!input || !_camera) return;
    // The event system has already cast this frame's pointer into the UI; asking it is the
    // same test as a fresh raycast at the pointer, without laying the UI out again.
    const bool overUi = input->eventSystem().IsPointerOverGameObject();
    // A press on a button belongs to the button, however far the pointer goes afterwards.
    if (input->GetMouseButtonDown(kButton)) _dragging = !overUi;
    if (overUi) return;
    const Vec3 pointer = PointerViewport(*_camera, *input);
    if (input->GetMouseButtonDown(kButton)) _previousPos = pointer;
    if (!input->GetMouseButton(kButton) || !_dragging) return;
    Orbit(_previousPos - pointer, input->mouseScrollDelta().y);
    _previousPos = pointer;
}

void CameraDrag::Orbit(Vec3 direction, float scroll) {
    _xAngle = WrapHeading(_xAngle - direction.x * _rotationSpeed);
    _yAngle = std::clamp(_yAngle - direction.y * _rotationSpeed, -_maxY, std::max(-_maxY, _minY));
    _radius = Zoom(_radius, scroll, _minRadius, _maxRadius);
    if (!_carTransform) return;
    PlaceAround(transform(), _carTransform->transform().position(), OrbitOffset(_yAngle, _xAngle, _radius));
}

// --- ObjectRotation ------------------------------------------------------------------

void ObjectRotation::Reflect(platform::TypeBuilder<ObjectRotation>& type) {
    type.Field("_rotationSpeed", &ObjectRotation::_rotationSpeed)
        .Field("_camera", &ObjectRotation::_camera)
        .Field("_angleY", &ObjectRotation::_angleY)
        .Field("_angleX", &ObjectRotation::_angleX)
        .Field("_radius", &ObjectRotation::_radius)
        .Field("_maxY", &ObjectRotation::_maxY)
        .Field("_minY", &ObjectRotation::_minY);
}

void ObjectRotation::Update() {
    const platform::Input* input = InputOf(*this);
    if (!input) return;
    if (!input->GetMouseButton(kButton)) {
        transform().Rotate({0.0f, _rotationSpeed * engine().time().deltaTime(), 0.0f});
        return;
    }
    // Without a camera the pointer has no viewport position: holding only stops the spin.
    if (!_camera) return;
    const Vec3 pointer = PointerViewport(*_camera, *input);
    if (input->GetMouseButtonDown(kButton)) _previousPos = pointer;
    const Vec3 direction = _previousPos - pointer;
    CameraStep(direction, input->mouseScrollDelta().y);
    transform().Rotate({0.0f, direction.x * 180.0f, 0.0f});
    _previousPos = pointer;
}

void ObjectRotation::CameraStep(Vec3 direction, float scroll) {
    _angleY = std::clamp(_angleY + direction.y * -180.0f, -_maxY, std::max(-_maxY, _minY));
    _radius = Zoom(_radius, scroll, 1.0f, 10.0f);
    PlaceAround(_camera->transform(), transform().position(), OrbitOffset(_angleY, _angleX, _radius));
}

// --- MenuCameraMovement --------------------------------------------------------------

void MenuCameraMovement::Reflect(platform::TypeBuilder<MenuCameraMovement>& type) {
    type.Field("_target", &MenuCameraMovement::_target)
        .Field("_distance", &MenuCameraMovement::_distance)
        .Field("_sensitivity", &MenuCameraMovement::_sensitivity);
}

void MenuCameraMovement::Start() {
    // `_distance` straight back along the camera's own view, wherever the target stands:
    // the target's own coordinates in that translation would pull the view off it.
    _targetPosition = {0.0f, 0.0f, -_distance};
    if (const platform::Scene* scene = engine().activeScene()) _camera = platform::Camera::main(*scene);
}

void MenuCameraMovement::Update() {
    const platform::Input* input = InputOf(*this);
    if (!input || !_camera || !_target) return;
    const Vec3 v = PointerViewport(*_camera, *input);
    if (input->GetMouseButtonDown(kButton)) _previousPosition = v;
    if (!input->GetMouseButton(kButton)) return;
    const float scale = _sensitivity * static_cast<float>(_maxAngle);
    platform::Transform& self = transform();
    self.SetPosition(_target->transform().position());
    self.Rotate({scale * (_previousPosition.y - v.y), 0.0f, 0.0f});
    self.Rotate({0.0f, -(scale * (_previousPosition.x - v.x)), 0.0f}, platform::Space::World);
    self.Translate(_targetPosition);
    _previousPosition = v;
}

void RegisterGarageCameraComponents(platform::ComponentRegistry& registry) {
    registry.Add<OrbitCamera>();
    registry.Add<CameraDrag>();
    registry.Add<ObjectRotation>();
    registry.Add<MenuCameraMovement>();
    registry.Add<::Rotator>();
    registry.Add<::CameraMove>();
}

}  // namespace Kelvaro::Menu

// --- Rotator -------------------------------------------------------------------------

void Rotator::Reflect(platform::TypeBuilder<Rotator>& type) {
    type.Field("dir", &Rotator::dir).Field("speed", &Rotator::speed);
}

void Rotator::Start() { target = &transform(); }

void Rotator::Update() {
    if (target) target->Rotate(dir * speed * engine().time().deltaTime());
}

// --- CameraMove ----------------------------------------------------------------------

void CameraMove::Reflect(platform::TypeBuilder<CameraMove>& type) {
    type.Field("Cameras", &CameraMove::Cameras)
        .Field("LeftArrow", &CameraMove::LeftArrow)
        .Field("RightArrow", &CameraMove::RightArrow)
        .Operation("MoveLeft", &CameraMove::MoveLeft)
        .Operation("MoveRight", &CameraMove::MoveRight);
}

// The cameras keep the activity the scene gave them until the first move.
void CameraMove::Start() {
    CameraNum = 0;
    UpdateArrows();
}

void CameraMove::MoveLeft() { Select(CameraNum - 1); }

void CameraMove::MoveRight() { Select(CameraNum + 1); }

// The index stops at both ends instead of wrapping, so a move past an end (a disabled
// arrow pressed by a script, say) never leaves the garage without a camera.
void CameraMove::Select(int index) {
    const int last = static_cast<int>(Cameras.size()) - 1;
    if (last < 0) return;
    CameraNum = std::clamp(index, 0, last);
    UpdateArrows();
    for (const auto& camera : Cameras)
        if (camera) camera->SetActive(false);
    if (const auto& chosen = Cameras[static_cast<std::size_t>(CameraNum)]) chosen->SetActive(true);
}

void CameraMove::UpdateArrows() {
    const int last = static_cast<int>(Cameras.size()) - 1;
    if (LeftArrow) LeftArrow->interactable = CameraNum > 0;
    if (RightArrow) RightArrow->interactable = CameraNum < last;
}
