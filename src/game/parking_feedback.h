#pragma once
// Beside the career levels: how the park is going, readable without colour alone.
//
// LevelsSetup puts one beside itself on the career group (scene data may place it instead).
//
// - The bay's outline, built on the played level's bay from its size: dashed and amber while the
//   car is not inside with all four wheels, solid and green once it is (the chase camera hides
//   the bay's far line under the car; the sides stay in view).
// - A hint, when the car has stood still for a moment near the bay without being fully in it:
//   which way to move ("Pull forward a little", "Back up a little", "Move over", or "Straighten
//   up" when it stands crooked). The hint is an instance of `_hintTemplate` (a canvas with a
//   "Panel" holding a "Label"), made when first needed.
#include <string>
#include <string_view>

#include "platform/runtime/registry.h"

namespace platform::vehicle {
class ParkingLogic;
class VehicleController;
}

namespace Kelvaro::Game {

class ParkingFeedback : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::ParkingFeedback";
    static void Reflect(platform::TypeBuilder<ParkingFeedback>& type);

    static constexpr float DashMetres = 0.6f;
    static constexpr float GapMetres = 0.4f;
    static constexpr float LineMetres = 0.14f;
    static constexpr float StandingKmh = 1.0f;
    static constexpr double StandSeconds = 0.8;  // standing this long brings the hint
    static constexpr float CrookedDegrees = 12.0f;
    static constexpr float NearMetres = 4.0f;  // beyond the bay's edges, where a hint still helps

    void Update() override;

    // The outline shows the car inside (solid), for tests and pictures.
    bool outlineSolid() const { return _solid; }
    // The hint shown now; empty when none.
    const std::string& hint() const { return _shownHint; }

private:
    void BuildOutline(platform::GameObject& bay);
    void ShowOutline(bool solid);
    // Which way the standing car should move to be fully in; empty when it is in or far off.
    std::string HintFor(const platform::vehicle::ParkingLogic& level) const;
    void ShowHint(const std::string& hint);

    std::string _hintTemplate = "UI/ParkingHint";
    platform::Ref<platform::vehicle::ParkingLogic> _level;
    platform::Ref<platform::vehicle::VehicleController> _car;
    double _nextSearch = 0.0;
    platform::Ref<platform::GameObject> _dashed;
    platform::Ref<platform::GameObject> _whole;
    platform::Ref<platform::GameObject> _hint;
    bool _solid = false;
    double _standing = 0.0;
    platform::Vec3 _lastPosition{0.0f};
    std::string _shownHint;
};

void RegisterParkingFeedback(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Game
