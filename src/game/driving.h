#pragma once
// Driving: the driving input (driving_input.h), the on-screen wheel, arrows and pedals
// (touch_controls.h), and the in-level cameras, the settings loader, the level timer and the
// scrolling backdrop (chase_camera.h).
namespace platform {
class ComponentRegistry;
}

namespace Kelvaro::Game {
void RegisterDrivingComponents(platform::ComponentRegistry& registry);
}
