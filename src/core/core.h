#pragma once
// Core of the game: event channels (events.h), the preference keys
// (pref_keys.h), pop-ups and buttons (popup.h).
#include "core/events.h"
#include "core/pref_keys.h"
#include "core/popup.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro {
void RegisterCoreComponents(platform::ComponentRegistry& registry);
}
