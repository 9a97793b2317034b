/*
 * Fills one registry module by module, starting with the platform's own component types, so that
 * main can give the same full set to the scene check and to the host that runs the game.
 */
#include "game_modules.h"

#include "ads/ads.h"
#include "city/city.h"
#include "core/core.h"
#include "game/driving.h"
#include "game/game.h"
#include "game/ghost_car.h"
#include "menu/menu.h"
#include "platform/builtins.h"
#include "scenes/scene_loading.h"

namespace Kelvaro {

void RegisterAllComponents(platform::ComponentRegistry& registry) {
    platform::RegisterBuiltins(registry);
    RegisterCoreComponents(registry);
    Scenes::RegisterSceneComponents(registry);
    Menu::RegisterMenuComponents(registry);
    Game::RegisterGameComponents(registry);
    Game::RegisterDrivingComponents(registry);
    City::RegisterCityComponents(registry);
    Game::RegisterGhostComponents(registry);
    Ads::RegisterAdComponents(registry);
}

}  // namespace Kelvaro
