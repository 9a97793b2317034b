#pragma once
// Every component type of the game and of the engine, in one registry.
namespace platform {
class ComponentRegistry;
}

namespace Kelvaro {
void RegisterAllComponents(platform::ComponentRegistry& registry);
}
