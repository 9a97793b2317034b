/*
 * Connects the render components to scene data and tells the engine when the set of drawn things
 * changes. The Reflect methods pair each data name with a member, the MeshSource codec turns a
 * JSON value into a model path or a parsed shape and back, and RegisterRenderComponents hands the
 * component types to the registry. The enable and disable hooks make a single call,
 * NoteDrawnChange; assigning a field of an enabled component reports nothing from here.
 */
#include "platform/render/components.h"

#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/reflection.h"
#include "platform/runtime/engine.h"

namespace platform {

void Material::Reflect(StructBuilder<Material>& type) {
    type.Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Field("textureOffset", &Material::textureOffset)
        .Field("textureScale", &Material::textureScale)
        .Field("emissive", &Material::emissive)
        .Field("gloss", &Material::gloss)
        .Field("windows", &Material::windows)
        .Field("mirror", &Material::mirror);
}

void Codec<MeshSource>::Read(const Json& v, MeshSource& out, ReadContext& ctx) {
    // Reset first, so null or a refused value leaves an empty source and not the previous mesh.
    out = MeshSource{};
    if (v.is_null()) return;
    if (v.is_string()) {
        const std::string model = v.get<std::string>();
        // Any ".." is refused, even inside a name such as "a..b.glb". The extension is not looked
        // at here.
        if (model.find("..") != std::string::npos || model.empty() || model.front() == '/')
            ctx.Error("a model is a .gltf or .glb path under the assets folder");
        else out.model = model;
        return;
    }
    auto desc = geometry::ParseShapeDesc(v);
    if (!desc) return ctx.Error(desc.error());
    // Both are set only after a successful parse, so they describe the same mesh; shape keeps the
    // JSON as written for Write to give back.
    out.desc = std::move(*desc);
    out.shape = v;
}

Json Codec<MeshSource>::Write(const MeshSource& m) { return m.model.empty() ? m.shape : Json(m.model); }

void MeshRenderer::OnEnable() { engine().NoteDrawnChange(); }
void MeshRenderer::OnDisable() { engine().NoteDrawnChange(); }
void Light::OnEnable() { engine().NoteDrawnChange(); }
void Light::OnDisable() { engine().NoteDrawnChange(); }
void Projector::OnEnable() { engine().NoteDrawnChange(); }
void Projector::OnDisable() { engine().NoteDrawnChange(); }
void RenderSettings::OnEnable() { engine().NoteDrawnChange(); }
void RenderSettings::OnDisable() { engine().NoteDrawnChange(); }

Material* MeshRenderer::material(int index) {
    // Every negative index means slot 0, not only -1. The pointer returned refers into materials,
    // so adding or removing slots can leave it dangling.
    const std::size_t slot = index < 0 ? 0 : static_cast<std::size_t>(index);
    return slot < materials.size() ? &materials[slot] : nullptr;
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& type) {
    type.Field("mesh", &MeshRenderer::mesh)
        .Field("materials", &MeshRenderer::materials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows)
        .Field("isStatic", &MeshRenderer::isStatic)
        .Field("farMesh", &MeshRenderer::farMesh)
        .Field("farDistance", &MeshRenderer::farDistance)
        .Field("shadowMesh", &MeshRenderer::shadowMesh);
}

void Light::Reflect(TypeBuilder<Light>& type) {
    type.Field("color", &Light::color).Field("intensity", &Light::intensity).Field("shadows", &Light::shadows);
}

void Projector::Reflect(TypeBuilder<Projector>& type) {
    type.Field("material", &Projector::material).Field("size", &Projector::size);
}

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& type) {
    type.Field("ambient", &RenderSettings::ambient)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd)
        .Field("occlusionCulling", &RenderSettings::occlusionCulling);
}

// Camera, the image effects, ParticleSystem and PlanarReflection come from other headers but are
// registered here too.
void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<Camera>();
    registry.Add<MeshRenderer>();
    registry.Add<Light>();
    registry.Add<Projector>();
    registry.Add<RenderSettings>();
    registry.Add<BloomEffect>();
    registry.Add<LightShaftsEffect>();
    registry.Add<ParticleSystem>();
    registry.Add<PlanarReflection>();
}

}  // namespace platform
