#pragma once
// Core of the game: event channels (events.h), the preference keys
// (pref_keys.h), pop-ups and buttons (popup.h), the career's size (career.h), and the services the garage, the city,
// the ads and level play share: the car catalogue with what the player owns
// (car_selection.h) and the dollar wallet (wallet.h).
#include "core/car_selection.h"
#include "core/career.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "core/popup.h"
#include "core/wallet.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro {
void RegisterCoreComponents(platform::ComponentRegistry& registry);
}
