#pragma once
// Models from glTF 2.0 files (.gltf with embedded or neighbouring buffers, or .glb), as
// meshes in our space with one base colour per primitive. Textures are not read.
//
// glTF is right-handed: +Y up, a model's front towards +Z and its right side towards -X.
// Mirroring X takes that into our left-handed space with the same up and front and the
// right side on +X. The mirror and the change of handedness cancel out on screen, so each
// triangle keeps its vertex order and stays front-facing by our winding rule (shapes.h).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/base/result.h"
#include "platform/geometry/mesh_data.h"

namespace platform::render {

struct LoadedModel {
    struct Part {
        geometry::MeshData mesh;    // in its node's own space
        glm::vec4 baseColor{1.0f};  // the material's base colour factor (white without one)
        glm::mat4 transform{1.0f};  // the node's place in the model, its parents applied
    };
    std::vector<Part> parts;  // one per triangle primitive of every node in the scene
};

// Missing normals are computed from the faces. Fails when the file cannot be read or its data
// does not hold together.
Result<LoadedModel> LoadGltf(const std::filesystem::path& file);

}  // namespace platform::render
