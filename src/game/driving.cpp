/*
 * Registers the components for driving input, cameras, settings, timer and backdrop with the given
 * registry, then passes that same registry on so the touch controls are added too.
 */
#include "game/driving.h"

#include "game/chase_camera.h"
#include "game/driving_input.h"
#include "game/touch_controls.h"

namespace Kelvaro::Game {

void RegisterDrivingComponents(platform::ComponentRegistry& registry) {
    registry.Add<InputSystem>();
    registry.Add<CustomInputSystem>();
    registry.Add<HoldsDrive>();
    registry.Add<SmoothFollow>();
    registry.Add<CameraSwitch>();
    registry.Add<SettingsLoader>();
    registry.Add<Timer>();
    registry.Add<Parallax>();
    RegisterTouchControlComponents(registry);
}

}  // namespace Kelvaro::Game
