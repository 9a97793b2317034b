#pragma once
// Level play in the driving scene: the mode, the career level and the spawned car
// (level_setup.h).
#include "game/level_setup.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Game {
void RegisterGameComponents(platform::ComponentRegistry& registry);
}
