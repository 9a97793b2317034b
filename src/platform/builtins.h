#pragma once
// The engine's own components, registered under their plain names: UI ("Canvas",
// "RectTransform", "Button", "Text", "Image", "CanvasGroup", "EventTrigger"), "Animator",
// rendering ("Camera", "MeshRenderer", "Light", "Projector", "RenderSettings", "BloomEffect",
// "LightShaftsEffect", "ParticleSystem"), sound ("AudioSource", "AudioListener"), physics
// ("Rigidbody" and the colliders), the car template ("VehicleController" and its helpers)
// and the orbit rig ("FreeLookRig").
namespace platform {

class ComponentRegistry;
void RegisterBuiltins(ComponentRegistry& registry);

}  // namespace platform
