#pragma once
// What the game would warn about once it draws or plays a scene's objects: every sprite,
// texture, model and sound clip named in their fields (active or not), tried the way the
// renderer and the mixer load them. --check-scenes runs it over every scene and template.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class ComponentRegistry;
class Scene;

// Appends "FILE: OBJECT_PATH TYPE.FIELD: WARNING" for each asset that would not load.
void CheckSceneAssets(const Scene& scene, const std::string& file, const std::filesystem::path& assets,
                      const ComponentRegistry& registry, std::vector<std::string>& problems);

}  // namespace platform
