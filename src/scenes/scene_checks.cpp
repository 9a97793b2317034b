/*
 * Looks through a built scene for set-ups that would leave the player stuck, and appends one
 * readable message per finding to the caller's list without clearing it. It covers loaders with no
 * transition, boot loaders with no target, and a first scene with no way to the garage.
 */
#include "scenes/scene_checks.h"

#include <algorithm>

#include "platform/runtime/engine.h"
#include "platform/runtime/scene.h"
#include "scenes/scene_loading.h"
#include "scenes/scene_transition.h"

namespace Kelvaro::Scenes {

void CheckSceneFlow(const platform::Scene& scene, std::vector<std::string>& problems) {
    // The scene is built but not live: every object counts, active or not.
    const std::vector<MainSceneLoader*> bootLoaders = scene.FindObjectsOfType<MainSceneLoader>(true);
    // LoadSceneButton and MainMenu are not counted, since they load through the engine without a
    // SceneTransition.
    const bool switches = !bootLoaders.empty() || scene.FindObjectOfType<SceneLoader>(true);
    if (switches && !scene.FindObjectOfType<SceneTransition>(true))
        problems.push_back("a scene that switches needs a " + std::string(SceneTransition::TypeName) +
                           " (the UI/SceneTransition template); without one no switch ever happens");
    for (const MainSceneLoader* boot : bootLoaders)
        if (!boot->loader())
            problems.push_back(boot->gameObject().Path() + ": a " + std::string(MainSceneLoader::TypeName) +
                               " needs its _loader; without one the scene is never left");
    const std::vector<std::string>& build = scene.engine().buildScenes();
    // The boot rule applies only when the build list has a Garage to reach; a Garage in first
    // place needs no boot loader.
    const bool hasGarage = std::find(build.begin(), build.end(), "Garage") != build.end();
    if (scene.buildIndex() == 0 && hasGarage && scene.name() != "Garage" && bootLoaders.empty())
        problems.push_back("the first scene of the build list needs a " + std::string(MainSceneLoader::TypeName) +
                           " to lead to the garage; without one the game stays on it");
}

}  // namespace Kelvaro::Scenes
