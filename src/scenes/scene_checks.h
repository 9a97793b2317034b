#pragma once
// Scene data the engine would take but the game could never leave: a scene whose loaders have
// no transition to switch with, a boot loader with no loader, a first scene that never reaches
// the garage. Checked whenever a scene is built, so the game refuses it as it does a wrong file,
// and --check-scenes lists it.
#include <string>
#include <vector>

namespace platform {
class Scene;
}  // namespace platform

namespace Kelvaro::Scenes {

void CheckSceneFlow(const platform::Scene& scene, std::vector<std::string>& problems);

}  // namespace Kelvaro::Scenes
