/*
 * Adds the garage's component types to the registry, leaving those of its windows and cameras to
 * their own register functions.
 */
#include "menu/menu.h"

#include "menu/garage_cameras.h"
#include "menu/garage_windows.h"
#include "menu/volume_setting.h"

#include "platform/runtime/registry.h"

namespace Kelvaro::Menu {

void RegisterMenuComponents(platform::ComponentRegistry& registry) {
    registry.Add<BuyButton>();
    registry.Add<BuyCarButton>();
    // The leading :: marks a type declared outside the Kelvaro::Menu namespace.
    registry.Add<::Lock>();
    registry.Add<PurchaseDialog>();
    registry.Add<::CarLoad>();
    registry.Add<::ColorPicker>();
    RegisterGarageWindowComponents(registry);
    RegisterGarageCameraComponents(registry);
    registry.Add<VolumeSetting>();
}

}  // namespace Kelvaro::Menu
