#pragma once
// The car's cameras: one of the listed camera objects is active at a time, the first one from
// the car's first frame on; NextCamera steps to the next, from the last back to the first.
//
//   {"type": "CameraManager", "cameras": ["/Car/Chase", "/Car/Far", "/Car/Top"]}
//
// The first view is the chase view. A scene that has its own chase camera (an active camera
// tagged "MainCamera" outside the car) keeps it: that camera stands in for the first view and
// the car's own stays off, so that the screen is drawn once. A car whose VehicleController is
// off (a car on show in the garage) leaves every view off. Showing a view rests every other
// active camera tagged "MainCamera" too, so that another switch's view never draws under it.
#include <vector>

#include "platform/runtime/registry.h"

namespace platform::vehicle {

class CameraManager : public Component {
public:
    static constexpr std::string_view TypeName = "CameraManager";
    static void Reflect(TypeBuilder<CameraManager>& type);

    std::vector<Ref<GameObject>> cameras;

    void NextCamera();
    std::size_t current() const { return _current; }
    // The object shown for view `index`: the scene's chase camera for the first when it has one.
    GameObject* View(std::size_t index) const;

    // Deactivates every active object tagged "MainCamera" with a camera, but `shown`.
    static void RestOtherCameras(const Scene& scene, const GameObject* shown);

    void Start() override;

private:
    // Activates view `index` after deactivating the others, so two are never on at once.
    void Select(std::size_t index);
    bool Driven() const;
    bool InCar(const Transform& t) const;

    std::size_t _current = 0;
    Ref<GameObject> _sceneChase;
};

}  // namespace platform::vehicle
