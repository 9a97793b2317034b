#pragma once
// The car's cameras: one of the listed camera objects is active at a time, the first one from
// the car's first frame on; NextCamera steps to the next, from the last back to the first.
//
//   {"type": "CameraManager", "cameras": ["/Car/Chase", "/Car/Bonnet", "/Car/Top"]}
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

    void Start() override;

private:
    // Activates camera `index` after deactivating the others, so two are never on at once.
    void Select(std::size_t index);

    std::size_t _current = 0;
};

}  // namespace platform::vehicle
