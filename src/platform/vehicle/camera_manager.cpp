/*
 * Shows one of the car's views by deactivating the others before activating the chosen one. Start
 * and NextCamera both end in Select, which resolves an index through View, so a scene camera
 * adopted by Start can stand in for index 0 without being in the list. Both leave the views alone
 * unless an enabled VehicleController sits on the same object.
 */
#include "platform/vehicle/camera_manager.h"

#include "platform/render/camera.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform::vehicle {

void CameraManager::Reflect(TypeBuilder<CameraManager>& type) {
    type.Field("cameras", &CameraManager::cameras).Operation("NextCamera", &CameraManager::NextCamera);
}

bool CameraManager::InCar(const Transform& t) const {
    // The walk starts at t itself, so a camera on the car's own object counts as inside the car.
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &transform()) return true;
    return false;
}

bool CameraManager::Driven() const {
    const VehicleController* car = gameObject().GetComponent<VehicleController>();
    return car && car->enabled();
}

void CameraManager::Start() {
    if (!Driven()) return;
    if (Camera* main = Camera::main(gameObject().scene()); main && !InCar(main->transform())) _sceneChase = &main->gameObject();
    Select(0);
}

GameObject* CameraManager::View(std::size_t index) const {
    if (index == 0 && _sceneChase) return _sceneChase.get();
    return index < cameras.size() ? cameras[index].get() : nullptr;
}

void CameraManager::RestOtherCameras(const Scene& scene, const GameObject* shown) {
    for (GameObject* object : scene.FindGameObjectsWithTag("MainCamera"))
        if (object != shown && object->activeSelf() && object->GetComponent<Camera>()) object->SetActive(false);
}

void CameraManager::NextCamera() {
    if (cameras.empty() || !Driven()) return;
    // With three cameras, index 2 steps to (2 + 1) % 3 = 0. The empty check above keeps the
    // modulus from being zero.
    Select((_current + 1) % cameras.size());
}

void CameraManager::Select(std::size_t index) {
    _current = index;
    GameObject* shown = View(index);
    for (const auto& view : cameras)
        if (view && view.get() != shown) view->SetActive(false);
    if (_sceneChase && _sceneChase.get() != shown) _sceneChase->SetActive(false);
    RestOtherCameras(gameObject().scene(), shown);
    if (shown) shown->SetActive(true);
}

}  // namespace platform::vehicle
