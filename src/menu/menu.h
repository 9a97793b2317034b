#pragma once
// The garage: buying cars and the lock overlay (purchase.h), the confirmation dialog
// (purchase_dialog.h), the cars' recorded colours and the paint picker (car_appearance.h),
// and the settings window's volume rows (volume_setting.h). The carousel's catalogue and the
// wallet it sells from are core's.
#include "core/car_selection.h"
#include "core/wallet.h"
#include "menu/car_appearance.h"
#include "menu/purchase.h"
#include "menu/purchase_dialog.h"

namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Menu {
void RegisterMenuComponents(platform::ComponentRegistry& registry);
}
