#pragma once
// Builds scene objects from scene data: JSON object nodes with components and
// children. The objects are created without running any lifecycle step; the
// caller makes them live.
//
// Object node:   {"name": "Canvas", "tag": "Untagged", "active": true,
//                 "position": [0,0,0], "rotation": [0,0,0] (Euler degrees), "scale": [1,1,1],
//                 "template": "Prefabs/Cars/Hatchback" (optional: the node becomes an instance),
//                 "components": [{"type": "Button", "enabled": true, FIELD: VALUE...}],
//                 "children": [OBJECT...]}
// In a list of objects, {"repeat": N, "step": [[dx, dy, dz]...], "objects": [OBJECT...]} places
// N of the objects in a row, each copy a step further and its name's number counted on.
// References are paths from the top objects of the same file: "/Canvas/PlayButton".
//
// Limits, checked before the work (the file's own size and nesting: json_file.h):
// objects nest at most kMaxObjectDepth deep, counting those of the templates placed above
// them, and one object holds at most kMaxComponentsPerObject components.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr std::size_t kMaxObjectDepth = 64;
inline constexpr std::size_t kMaxComponentsPerObject = 1000;
inline constexpr std::size_t kMaxRepeat = 10000;  // objects the repeats of one file make

class GameObject;
class Scene;
class TemplateLibrary;
class Transform;
class ComponentRegistry;

struct BuildRequest {
    const nlohmann::json& objects;  // an array of object nodes, or one node
    std::string file;               // for messages
    std::string jsonPath;           // JSON path of `objects` in the file, e.g. "/objects"
    Scene& scene;
    Transform* parent = nullptr;
};

// Returns the top objects built. Problems go to `errors`, each "FILE: /json/path: message";
// when there are any, the objects built are left for the caller to discard.
std::vector<GameObject*> BuildObjects(const BuildRequest& request, const ComponentRegistry& registry,
                                      TemplateLibrary& templates, std::vector<std::string>& errors);

}  // namespace platform
