#pragma once
// The ghost of a career level: a translucent copy of the player's car that drives the path of
// the level's fastest win, beside the player, from the level's first frame.
//
//   {"name": "Ghost", "components": [{"type": "Kelvaro::Game::GhostCar", "_opacity": 0.35,
//     "_tint": "#cfe8ff"}]}
//
// The ghost is made of mesh renderers only, copied from the player's car when it is spawned:
// no collider (so it touches nothing and is no touch), no shadow and no neon projector, so
// nothing of it falls into the bay. The same component keeps the player's path, the car's pose
// at the physics rate, and when the level is won faster than the stored ghost (or with no ghost
// yet) stores it as the level's new ghost (platform/prefs/ghost_store.h). A stored record that
// is damaged or not a ghost of this level is ignored with a warning, and the next win replaces
// it. With ghosts turned off (SetGhostsShown(false), kept in the store) none is shown; the best
// path is still kept. In free driving the component does nothing.
#include <optional>
#include <utility>
#include <string_view>

#include "game/ghost_path.h"
#include "platform/runtime/engine.h"

namespace platform::vehicle {
class ParkingLogic;
class VehicleController;
}  // namespace platform::vehicle

namespace Kelvaro::Game {

class GhostCar : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::GhostCar";
    static void Reflect(platform::TypeBuilder<GhostCar>& type);

    // Stored: the choice lasts across runs (a settings toggle binds to it).
    void SetGhostsShown(bool shown);

    // The ghost being driven, if one is shown; the player's path so far.
    const GhostPath* ghost() const { return _ghost ? &*_ghost : nullptr; }
    const GhostPath& run() const { return _run; }

    void Start() override;
    void Update() override;

private:
    void Begin(platform::vehicle::VehicleController& car);
    void BuildBody(const platform::GameObject& car);
    void Drive(float seconds);
    void Keep(const platform::vehicle::VehicleController& car, float seconds);
    void StoreIfBest(float seconds);

    float _opacity = 0.35f;
    platform::Color _tint{0.81f, 0.91f, 1.0f, 1.0f};

    platform::Ref<platform::vehicle::ParkingLogic> _level;
    platform::Ref<platform::vehicle::VehicleController> _car;
    std::optional<GhostPath> _ghost;
    float _storedSeconds = 0.0f;  // of the stored ghost, valid or not; 0: none
    GhostPath _run;
    std::pair<float, GhostPose> _last;  // the level's time and the car's pose on the frame before
    bool _done = false;  // the level has ended and the run is dealt with
};

void RegisterGhostComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Game
