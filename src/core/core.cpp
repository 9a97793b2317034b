#include "core/core.h"

#include "platform/runtime/registry.h"

namespace Kelvaro {

void RegisterCoreComponents(platform::ComponentRegistry& registry) {
    registry.Add<PopUp>();
    registry.Add<ExtendedButton>();
}

}  // namespace Kelvaro
