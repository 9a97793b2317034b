/*
 * Builds one of a few tiny synthetic frames out of copies of a single box, varied by texture,
 * blend mode and static flag. The slice number picks the contents, while the 64 by 64 size, the
 * fog and the single camera are common to all slices. The camera is a local that a slice may still
 * change, so it is copied into the frame only after the switch.
 */
#include "platform/render/gl/warm_up.h"

namespace platform::render::gl {
namespace {

MeshInstance Box(MeshId box, float x, TextureId texture, Blend blend, bool isStatic) {
    MeshInstance m;
    m.mesh = box;
    m.world = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
    m.material.texture = texture;
    m.material.blend = blend;
    // Additive boxes get the half alpha too. Only opaque boxes cast shadows.
    if (blend != Blend::Opaque) m.material.color.a = 0.5f;
    m.castsShadow = blend == Blend::Opaque;
    m.isStatic = isStatic;
    return m;
}

}  // namespace

Frame WarmUpFrame(int slice, MeshId box, TextureId texture) {
    Frame frame;
    frame.size = {64, 64};
    Camera camera;
    camera.position = {0.0f, 1.0f, -6.0f};
    frame.fog.enabled = true;
    switch (slice) {
        case 0:
            // Static ones first, as the renderer expects.
            frame.meshes.push_back(Box(box, -1.5f, TextureId{}, Blend::Opaque, true));
            frame.meshes.push_back(Box(box, -0.5f, texture, Blend::Opaque, true));
            // Must equal the number of static boxes at the front of the list, so change it
            // together with the two lines above.
            frame.staticCount = 2;
            frame.meshes.push_back(Box(box, 0.5f, TextureId{}, Blend::Opaque, false));
            frame.meshes.push_back(Box(box, 1.5f, texture, Blend::Opaque, false));
            break;
        case 1:
            frame.meshes.push_back(Box(box, -1.0f, TextureId{}, Blend::Alpha, false));
            frame.meshes.push_back(Box(box, 0.0f, texture, Blend::Alpha, false));
            frame.meshes.push_back(Box(box, 1.0f, TextureId{}, Blend::Additive, false));
            frame.meshes.push_back(Box(box, 0.0f, TextureId{}, Blend::Alpha, false));
            // Scaling on the right of the matrix happens in the box's own space, which makes this
            // one a flat slab of 4 by 0.1 by 4 around its centre.
            frame.meshes.back().world = glm::scale(frame.meshes.back().world, glm::vec3(4.0f, 0.1f, 4.0f));
            frame.meshes.back().material.mirror = true;  // a glossy floor: blended, and writes depth
            // One projector and one particle system per blend mode, so both kinds are drawn in
            // both modes.
            for (const Blend blend : {Blend::Additive, Blend::Alpha}) {
                Projector projector;
                projector.size = {4.0f, 2.0f, 4.0f};
                projector.blend = blend;
                frame.projectors.push_back(projector);
                ParticleSystem particles;
                particles.blend = blend;
                particles.particles.push_back({glm::vec3(0.0f, 1.0f, -1.0f), 0.5f, glm::vec4(1.0f)});
                particles.particles.push_back({glm::vec3(0.2f, 1.2f, -1.5f), 0.5f, glm::vec4(1.0f)});
                frame.particles.push_back(particles);
            }
            break;
        // Slice 2, and also any number out of range, so a wrong slice still gives a valid frame.
        default:
            frame.meshes.push_back(Box(box, 0.0f, TextureId{}, Blend::Opaque, false));
            // These switches work only because the camera is copied into the frame further down.
            camera.bloom.enabled = true;
            camera.lightShafts.enabled = true;
            break;
    }
    frame.cameras.push_back(camera);
    return frame;
}

}  // namespace platform::render::gl
