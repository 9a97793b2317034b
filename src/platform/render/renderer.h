#pragma once
// The drawing device: meshes and textures go up once, then the caller describes each frame
// as plain data (cameras, sun, instances, projectors, particles, UI quads) and hands it to
// Render. Two devices implement it: GlRenderer (OpenGL 3.3 core / ES 3.0, in gl/) and
// NullRenderer (headless; draws nothing but counts the same draw calls).
//
// Conventions
// - Game space is left-handed: +X right, +Y up, +Z forward; a camera looks along its +Z.
// - Colours are used as authored (no gamma conversion); values above 1 are allowed and are
//   what bloom picks up.
// - Texture coordinates: (0, 0) is the image's top-left pixel (as in glTF), for meshes and UI.
// - Camera viewports are fractions of the back buffer with (0, 0) at the bottom-left.
// - UI rects are in back-buffer pixels with (0, 0) at the top-left, y down (the drawable size:
//   on a high-DPI screen that is Window::DrawableSize, not the window size).
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/image.h"
#include "platform/geometry/mesh_data.h"

namespace platform::render {

// Handles to uploaded resources; value 0 means none. Ids are never reused.
struct MeshId {
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(MeshId, MeshId) = default;
};
struct TextureId {
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(TextureId, TextureId) = default;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

enum class Blend : std::uint8_t {
    Opaque,    // writes depth; projectors and particles treat it as Alpha
    Alpha,     // colour.a mixes over what is behind
    Additive,  // colour * colour.a is added (glow, neon)
};

struct Bloom {
    bool enabled = false;
    float strength = 1.0f;
    float threshold = 1.0f;  // brightest channel above this glows
};

struct LightShafts {
    bool enabled = false;
    glm::vec2 sunScreenPosition{0.5f, 0.8f};  // fraction of the viewport, (0, 0) bottom-left
    float strength = 1.0f;
};

struct Camera {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z)
    float verticalFovDegrees = 60.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};
    // An alpha below 1 lets the cameras drawn before this one show through (an overlay).
    glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;  // cameras draw in increasing depth; equal depths in list order
    Bloom bloom;
    LightShafts lightShafts;
};

struct Sun {
    glm::vec3 direction{0.3f, -1.0f, 0.5f};  // where the light travels
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.8f;   // 1 leaves only ambient light in the shadow
    float shadowDistance = 40.0f;  // metres from the camera that get shadows
};

struct Fog {
    bool enabled = false;
    glm::vec3 color{0.6f, 0.7f, 0.8f};
    float start = 50.0f;  // distance from the camera, metres
    float end = 300.0f;
};

struct Material {
    glm::vec4 color{1.0f};  // _Color, multiplies the texture
    TextureId texture;      // none: plain colour
    glm::vec2 textureOffset{0.0f};
    glm::vec2 textureScale{1.0f};
    glm::vec3 emissive{0.0f};
    float gloss = 0.0f;  // 0 .. 1
    bool windows = false;  // walls drawn as a facade of windows
    Blend blend = Blend::Opaque;
    // A see-through floor over mirror images (Alpha only): drawn right after the opaque scene,
    // the highest first and writing depth, so a floor over another hides it and projectors and
    // later see-through things meet the floor.
    bool mirror = false;
};

struct MeshInstance {
    MeshId mesh;
    glm::mat4 world{1.0f};
    Material material;
    bool castsShadow = true;  // only opaque instances cast
    // Does not move between frames: batched apart from the instances that do.
    bool isStatic = false;
    // Drawn (and cast) only for a camera at least lodFrom and less than lodTo metres from
    // lodCentre: a model's near and far forms split the distances between them.
    glm::vec3 lodCentre{0.0f};
    float lodFrom = 0.0f;
    float lodTo = std::numeric_limits<float>::infinity();
    // Drawn into shadow maps only, never in a view: a simpler form casting a model's shadow.
    bool shadowOnly = false;
    // A closed, opaque box that fills its mesh's bounds: a static one hides from a camera what
    // stands wholly behind it, and that is left out of the camera's pass.
    bool occludes = false;
};

// A box that colours the surfaces inside it, looking down its local -Y (the neon under a car).
// The box spans [-size/2, size/2] in its local space. Only surfaces facing up its +Y receive
// it: the ground does, the car's sides and underside do not.
struct Projector {
    glm::mat4 world{1.0f};
    glm::vec3 size{1.0f};
    glm::vec4 color{1.0f};
    TextureId texture;          // cookie over the box's X-Z extent, image top towards +Z; none: plain
    float edgeSoftness = 0.3f;  // share of each half-extent in X and Z that fades out at the border
    Blend blend = Blend::Additive;
};

struct Particle {
    glm::vec3 position{0.0f};
    float size = 1.0f;  // edge length in metres
    glm::vec4 color{1.0f};
};

// Camera-facing billboards; alpha-blended ones are drawn back to front.
struct ParticleSystem {
    TextureId texture;  // none: a soft round dot
    Blend blend = Blend::Additive;
    std::vector<Particle> particles;
};

struct UiQuad {
    Rect rect;                          // back-buffer pixels, top-left origin
    TextureId texture;                  // none: plain colour
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};    // part of the texture, (0, 0) top-left
    glm::vec4 color{1.0f};              // tint
    // 9-slice borders in texture pixels (left, top, right, bottom); all zero stretches the
    // whole quad. Borders keep their size on screen, times sliceScale.
    glm::vec4 sliceInsets{0.0f};
    float sliceScale = 1.0f;
    // Radial fill from the top, clockwise: the part of the quad within amount * 360 degrees
    // of the top is drawn. 1 draws it whole.
    float radialFill = 1.0f;
    std::optional<Rect> clip;  // back-buffer pixels; parts outside are not drawn
    // Distance-field glyphs (the font atlas): the texture's alpha is the distance, the edge
    // sits at sdfThreshold and is sdfSmoothing wide on each side; 0 smooths over one screen
    // pixel whatever the text size.
    bool sdf = false;
    float sdfThreshold = 0.5f;
    float sdfSmoothing = 0.0f;
};

// Everything one frame draws. The caller builds it each frame (keeping the vectors'
// capacity is the cheap way).
struct Frame {
    glm::ivec2 size{0};  // back buffer in pixels
    std::vector<Camera> cameras;
    Sun sun;
    glm::vec3 ambient{0.35f, 0.37f, 0.42f};
    Fog fog;
    std::vector<MeshInstance> meshes;
    bool occlusion = true;  // occluding static boxes hide what is behind them (MeshInstance::occludes)
    // While this stays the same and non-zero from frame to frame, meshes[0, staticCount) are the
    // same static instances as before, and the renderer reuses what it worked out for them.
    // 0: nothing is kept.
    std::uint64_t staticVersion = 0;
    std::uint32_t staticCount = 0;
    std::vector<Projector> projectors;
    std::vector<ParticleSystem> particles;
    std::vector<UiQuad> ui;  // drawn after every camera, in list order
    // What the frame may cost the device: the cameras draw at this share of their viewport a
    // side and are scaled up into it (the UI is drawn at full size), and the sun's shadow map
    // has this many texels a side (within the renderer's own limit).
    float renderScale = 1.0f;
    int shadowMapSize = 2048;
};

struct Stats {
    int drawCalls = 0;           // every draw issued, shadow and post passes included
    std::int64_t triangles = 0;  // instanced draws count every instance
    // Mesh instances, summed over the cameras: drawn in the main pass, or left out because they
    // lie outside the view; shadow casters drawn, or left out because they cannot shadow it.
    int drawn = 0;
    int culled = 0;
    int occluded = 0;  // of the culled, those in the view but hidden behind an occluding box
    int shadowDrawn = 0;
    int shadowCulled = 0;
};

// What a texture keeps per pixel. GreyAlpha keeps an image's red and alpha, and draws as
// (red, red, red, alpha) in the interface: half the memory for pictures that are white or grey.
enum class Texels { Rgba, GreyAlpha };

// What a device holds for the caller, in bytes.
struct DeviceMemory {
    std::size_t textures = 0;  // mipmaps included
    std::size_t meshes = 0;    // vertices and indices
    std::size_t targets = 0;   // the frame's own buffers: scene, depth, bloom, shafts, shadow map
};

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual MeshId UploadMesh(const geometry::MeshData& mesh) = 0;
    virtual void ReleaseMesh(MeshId mesh) = 0;
    // Textures repeat when drawn on meshes and clamp at their edges in the UI. An empty image,
    // or one whose pixel count does not match its size, uploads as a single white texel.
    virtual TextureId UploadTexture(const Image& image, bool linear, bool mipmaps) = 0;
    virtual void ReleaseTexture(TextureId texture) = 0;
    // A texture of `size` for UpdateTexture to fill, clamped at its edges; what nothing has
    // written yet is undefined (transparent black on most devices).
    virtual TextureId CreateTexture(glm::ivec2 size, bool linear, Texels texels) = 0;
    // Writes `image` into the texture with its top-left pixel at `at` (rows top to bottom);
    // an image that does not fit or is not well formed is ignored.
    virtual void UpdateTexture(TextureId texture, glm::ivec2 at, const Image& image) = 0;
    // Gives the texture a new size under the same id, keeping the pixels that lie inside both
    // (copied on the device); the rest is undefined as in CreateTexture. Unknown ids are ignored.
    virtual void ResizeTexture(TextureId texture, glm::ivec2 size) = 0;

    // Instances naming a released or unknown mesh are skipped; an unknown texture draws white.
    virtual void Render(const Frame& frame) = 0;
    // The back buffer after the last Render (before the window swaps it), rows top to bottom.
    virtual Image ReadPixels() const = 0;
    virtual Stats LastFrameStats() const = 0;
    virtual DeviceMemory Memory() const = 0;
    // Draws the next of a few small frames that between them hold every kind of draw, so that
    // the driver's first use of each costs nothing in a frame the player sees; false once all
    // are drawn. Call it before a Render: it draws into the back buffer, which Render clears;
    // the last frame's figures stay. About a frame's time each; devices without a GPU skip it.
    virtual bool WarmUp() { return false; }
};

// Camera matrices in game space; shared with code that turns screen points into rays.
inline glm::mat4 ViewMatrix(const Camera& camera) {
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), camera.position) * glm::mat4_cast(glm::normalize(camera.rotation));
    return glm::inverse(cameraToWorld);
}

inline glm::mat4 ProjectionMatrix(const Camera& camera, float aspect) {
    return glm::perspectiveLH_NO(glm::radians(camera.verticalFovDegrees), aspect, camera.nearPlane,
                                 camera.farPlane);
}

}  // namespace platform::render
