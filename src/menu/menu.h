#pragma once
// The garage: the car carousel (car_selection.h), buying cars and the lock overlay
// (purchase.h), the confirmation dialog (purchase_dialog.h), the dollar wallet
// (wallet.h), and the cars' recorded colours and the paint picker (car_appearance.h).
#include "menu/car_appearance.h"
#include "menu/car_selection.h"
#include "menu/purchase.h"
#include "menu/purchase_dialog.h"
#include "menu/wallet.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Menu {
void RegisterMenuComponents(platform::ComponentRegistry& registry);
}
