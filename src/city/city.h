#pragma once
// Free driving in the city and what it wins:
//   - coins.h: the city coins and the general collectibles, whose pick-ups are kept for good
//     ("Num" + index, "AllCoinCount"), the coin counter, the bobbing arrow marker and the exit
//     trigger back to the first scene of the build;
//   - prize.h: the garage's side of the prize (the special car, unlocked once every coin is
//     collected, and its lock's hint) and the scene check for coins that share an index;
//   - traffic.h: the cars that drive loops of the streets in free driving and wait for the player.
#include "city/coins.h"
#include "city/prize.h"
#include "city/traffic.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::City {
// The components above, and the coin-index check of --check-scenes.
void RegisterCityComponents(platform::ComponentRegistry& registry);
}  // namespace Kelvaro::City
