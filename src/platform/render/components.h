#pragma once
// What the 3D view is made of, as scene data: mesh renderers with material
// slots, the sun, projectors (a car's neon underglow), particle systems and the
// scene's render settings. The renderer subsystem gathers them when one is enabled or
// disabled, and reads what can change each frame.
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/shapes.h"
#include "platform/runtime/registry.h"

namespace platform {

struct Material {
    Color color{1.0f};  // the main colour, "_Color"
    std::string texture;  // a sprite name ("shape:star") or a PNG under assets/; empty: none
    Vec2 textureOffset{0.0f};
    Vec2 textureScale{1.0f};
    Color emissive{0.0f, 0.0f, 0.0f, 1.0f};
    float gloss = 0.0f;  // 0 matte .. 1 lacquered: a sun highlight and a sky sheen at grazing angles
    bool windows = false;  // a facade: its walls show a grid of windows, a few lit, shop fronts below
    bool mirror = false;   // a see-through floor that mirror images (PlanarReflection) show through
    static void Reflect(StructBuilder<Material>& type);
};

// A mesh described in data: a shape ({"shape": "box", "size": [1, 2, 3]}) or a glTF file.
struct MeshSource {
    Json shape;             // as written, for dumps and as the cache key of the built mesh
    std::optional<geometry::ShapeDesc> desc;
    std::string model;      // a .gltf/.glb path under assets/, instead of a shape
    bool empty() const { return !desc && model.empty(); }
};

template <>
struct Codec<MeshSource> {
    static void Read(const Json& v, MeshSource& out, ReadContext& ctx);
    static Json Write(const MeshSource& m);
};

class MeshRenderer : public Component {
public:
    static constexpr std::string_view TypeName = "MeshRenderer";
    static void Reflect(TypeBuilder<MeshRenderer>& type);
    void OnEnable() override;
    void OnDisable() override;

    MeshSource mesh;
    std::vector<Material> materials{Material{}};  // one slot per glTF part; shapes use slot 0
    bool castShadows = true;
    bool receiveShadows = true;
    // Never moves: batched with its kind, and drawn from data gathered when it was enabled
    // (a move is still noticed; its mesh and materials are read again on re-enabling).
    bool isStatic = false;
    // Seen from farDistance metres or more (from the object's origin), farMesh is drawn instead:
    // a lighter model with the same material slots. 0 or no farMesh: always the mesh.
    MeshSource farMesh;
    float farDistance = 0.0f;
    // When set, this lighter form casts the renderer's shadow in place of what it draws (same
    // material slots; a see-through slot casts nothing): it is drawn into shadows only, and the
    // mesh and farMesh then cast none. It casts at every distance, so a far form changes no
    // shadow. Nothing casts without castShadows.
    MeshSource shadowMesh;

    // Slot `index`, or slot 0 for -1; null when out of range.
    Material* material(int index = 0);
};

// The sun: a directional light along the object's forward.
class Light : public Component {
public:
    static constexpr std::string_view TypeName = "Light";
    static void Reflect(TypeBuilder<Light>& type);
    void OnEnable() override;
    void OnDisable() override;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
};

// Casts its material's colour on what lies in its box (size: width, height, length), centred on
// the object, projecting down its local -Y.
class Projector : public Component {
public:
    static constexpr std::string_view TypeName = "Projector";
    static void Reflect(TypeBuilder<Projector>& type);
    void OnEnable() override;
    void OnDisable() override;
    Material material;
    Vec3 size{2.0f, 1.0f, 4.0f};
};

// Ambient light, fog and occlusion culling of the scene; the first active one counts.
class RenderSettings : public Component {
public:
    static constexpr std::string_view TypeName = "RenderSettings";
    static void Reflect(TypeBuilder<RenderSettings>& type);
    void OnEnable() override;
    void OnDisable() override;
    Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1.0f};
    float fogStart = 60.0f;
    float fogEnd = 300.0f;
    // Static boxes hide what stands wholly behind them (off: every camera tests only its view,
    // to compare pictures or look for a culling fault).
    bool occlusionCulling = true;
};

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace platform
