#pragma once
// The engine's own components, registered under their plain names
// ("Button", "Text", "Image", "CanvasGroup", "Canvas", "Animator", "Camera").
namespace platform {

class ComponentRegistry;
void RegisterBuiltins(ComponentRegistry& registry);

}  // namespace platform
