#pragma once
// Level play in the driving scene: the mode, the career level and the spawned car
// (level_setup.h); how a level ends, its windows, the leave dialog, the flip and the HUD's level
// readouts (level_popups.h); the finish volume (finish.h) and the obstacles that answer the car
// (collidable_object.h); the bay's outline and the parking hint (parking_feedback.h).
#include "game/collidable_object.h"
#include "game/finish.h"
#include "game/level_popups.h"
#include "game/level_setup.h"
#include "game/parking_feedback.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Game {
void RegisterGameComponents(platform::ComponentRegistry& registry);
}
