/*
 * Fills the caller's registry in one pass: several modules add their components through a function
 * of their own, while RectTransform, Animator, the two audio components and FreeLookRig are added
 * here by type.
 */
#include "platform/builtins.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/camera_rig/free_look_rig.h"
#include "platform/physics/components/components.h"
#include "platform/render/components.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace platform {

void RegisterBuiltins(ComponentRegistry& registry) {
    RegisterUiComponents(registry);
    registry.Add<RectTransform>();
    registry.Add<Animator>();
    RegisterRenderComponents(registry);
    registry.Add<AudioSource>();
    registry.Add<AudioListener>();
    RegisterPhysicsComponents(registry);
    vehicle::RegisterVehicleComponents(registry);
    registry.Add<FreeLookRig>();
}

}  // namespace platform
