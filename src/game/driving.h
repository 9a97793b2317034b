#pragma once
// Driving: the driving input (driving_input.h) and the in-level cameras, the settings loader
// and the level timer (chase_camera.h).
namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Game {
void RegisterDrivingComponents(platform::ComponentRegistry& registry);
}
