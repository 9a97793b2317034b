#include "platform/builtins.h"

#include "platform/animation/animator.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace platform {

void RegisterBuiltins(ComponentRegistry& registry) {
    RegisterUiComponents(registry);
    registry.Add<Animator>();
    registry.Add<Camera>();
}

}  // namespace platform
