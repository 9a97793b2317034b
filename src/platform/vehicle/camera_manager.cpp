#include "platform/vehicle/camera_manager.h"

namespace platform::vehicle {

void CameraManager::Reflect(TypeBuilder<CameraManager>& type) {
    type.Field("cameras", &CameraManager::cameras).Operation("NextCamera", &CameraManager::NextCamera);
}

void CameraManager::Start() { Select(0); }

void CameraManager::NextCamera() {
    if (cameras.empty()) return;
    Select((_current + 1) % cameras.size());
}

void CameraManager::Select(std::size_t index) {
    _current = index;
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i] && i != index) cameras[i]->SetActive(false);
    if (index < cameras.size() && cameras[index]) cameras[index]->SetActive(true);
}

}  // namespace platform::vehicle
