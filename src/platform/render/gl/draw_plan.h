#pragma once
// What drawing a frame takes, worked out without touching GL: instance batches, the shadow
// fit and its casters, transparent order, projectors, particles, post-effect steps and UI
// geometry. GlRenderer carries the plan out; NullRenderer only counts it (CountDraws), so
// both report the same statistics.
//
// Batching: opaque instances that share a mesh and a texture are drawn in one instanced
// call (per-instance matrix, colour, emissive and texture transform), static and dynamic
// ones in separate batches. What a frame's static part needs (its batches, bounding spheres
// and cells) is worked out once while Frame::staticVersion holds. Each camera draws only the
// instances whose bounding sphere touches its view, and its shadow pass only the casters
// that can throw a shadow into it. In the view, what stands wholly behind one of the few
// static boxes (buildings) that cover most of it is left out too: the box is drawn, so the
// depth test would have hidden it anyway. Static opaque instances are grouped in cells of a grid
// over the ground: a cell whose box misses the view (or the sun's view of it) is left out
// whole, so only the instances of cells that touch it are tested one by one, and a frame
// costs what it can see rather than all there is. Transparent instances are drawn one by
// one, back to front. Shadow-only instances (MeshInstance::shadowOnly) are shadow casters and
// nothing else: no view draws them, and the drawn and culled counts leave them out.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/gl/resource_registry.h"
#include "platform/render/gl/ui_geometry.h"
#include "platform/render/renderer.h"

namespace platform::render::gl {

struct Batch {
    MeshId mesh;
    TextureId texture;  // none when the material has none or it is unknown
    std::uint32_t first = 0;  // range in InstanceBatches::instances
    std::uint32_t count = 0;
    friend bool operator==(const Batch&, const Batch&) = default;
};

// Indices into Frame::meshes in draw order, cut into batches.
struct InstanceBatches {
    std::vector<std::uint32_t> instances;
    std::vector<Batch> batches;
};

struct ShadowView {
    glm::mat4 viewProjection{1.0f};  // world to the light's clip space
    float texelSize = 0.0f;          // metres covered by one shadow-map texel
    float distance = 0.0f;           // from the camera, where shadows end
};

enum class PostStep : std::uint8_t {
    BloomBright,  // scene -> bloom level 0 (half size), keeping what is above the threshold
    BloomDown,    // level - 1 -> level
    BloomUp,      // level + 1 added onto level
    ShaftMask,    // sky seen around the sun -> shaft buffer 0
    ShaftBlur,    // radial blur towards the sun, ping-pong between the two shaft buffers
    Composite,    // scene + bloom + shafts -> the camera's viewport in the back buffer
};

struct PostPass {
    PostStep step = PostStep::Composite;
    int index = 0;  // bloom level written, or the shaft blur pass
};

struct ParticleDraw {
    std::uint32_t system = 0;            // index into Frame::particles
    std::vector<std::uint32_t> order;    // particle indices, back to front for alpha blending
};

// A static opaque box that hides what stands behind it (MeshInstance::occludes), drawn in by a
// rounding margin.
struct Occluder {
    std::array<glm::vec3, 8> corners{};  // world; corner c has bit 0, 1, 2 set for high x, y, z
    std::array<glm::vec4, 6> faces{};    // world planes, normals out: -x, +x, -y, +y, -z, +z
    glm::vec4 sphere{0.0f};              // world bounding sphere
    std::uint32_t instance = 0;          // index into Frame::meshes
};

// What one occluder hides from one eye, as planes a thing must lie inside (dot(xyz, p) + w >= 0):
// the planes through the eye and the box's outline as seen, then the faces turned to the eye.
struct ViewOccluder {
    std::array<glm::vec4, 9> planes{};  // at most 6 outline edges and 3 faces
    std::uint32_t count = 0;
    std::uint32_t occluder = 0;  // index into FramePlan::occluders
    float nearest = 0.0f;        // from the eye to the box's bounding sphere: nothing nearer is behind it
};

// The occluders one camera uses, nearest first.
struct ViewOccluders {
    glm::vec3 eye{0.0f};
    std::vector<ViewOccluder> boxes;
};

struct CameraPlan {
    std::uint32_t camera = 0;            // index into Frame::cameras
    InstanceBatches opaqueStatic;        // the instances of FramePlan's batches this view sees
    InstanceBatches opaqueDynamic;
    std::uint32_t culled = 0;            // instances outside the view, or hidden in it
    std::uint32_t occluded = 0;          // of the culled, those hidden behind an occluder
    ViewOccluders occluders;             // the boxes that hide things from this view
    std::uint32_t shadowCulled = 0;      // opaque shadow casters that cannot shadow the view
    glm::ivec4 viewport{0};              // x, y, width, height in back-buffer pixels, bottom-left origin
    glm::ivec2 target{0};                // the view is drawn at this size: the viewport at the frame's render scale
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    std::optional<ShadowView> shadow;    // set when the sun has casters to draw for this view
    InstanceBatches shadowCasters;
    std::vector<std::uint32_t> transparent;  // back to front
    std::vector<ParticleDraw> particles;
    std::vector<glm::ivec2> bloomLevels;     // sizes, half the viewport first; empty without bloom
    glm::ivec2 shaftSize{0};                 // a quarter of the viewport; zero without light shafts
    std::vector<PostPass> post;              // always ends with Composite
};

// Static opaque instances by the cell of the ground grid (kCellSize metres a side) their bounding
// sphere's centre stands in; an instance wider than a cell has a cell of its own, so that it
// does not stretch a cell of small ones.
struct StaticCell {
    glm::vec3 low{0.0f}, high{0.0f};  // world box around its instances' bounding spheres
    // Range in StaticCells::members: the shadow-only first, then the other shadow casters, then
    // the rest. The shadow pass reads [first, first + casters), a view [first + shadowOnly,
    // first + count).
    std::uint32_t first = 0, count = 0;
    std::uint32_t casters = 0;           // of them, those that cast shadows, the shadow-only included
    std::uint32_t shadowOnly = 0;
    bool ranged = false;                 // some member draws only within a range of distances
};

// An instance's range of camera distances, squared (MeshInstance::lodFrom, lodTo).
struct LodRange {
    glm::vec3 centre{0.0f};
    float from2 = 0.0f, to2 = 0.0f;
    static LodRange Of(const MeshInstance& instance);
    bool Holds(const glm::vec3& eye) const;
};

struct StaticCells {
    std::vector<StaticCell> cells;
    std::vector<std::uint32_t> members;  // places in FramePlan::staticOpaque.instances
    std::vector<glm::vec4> spheres;      // per member: its bounding sphere, read in cell order
    std::vector<LodRange> ranges;        // per member, read in ranged cells
    std::uint32_t shadowOnly = 0;        // members no view draws, over all cells
};

inline constexpr float kCellSize = 48.0f;
inline constexpr float kMinOccluderSide = 2.0f;  // metres; a thinner box hides too little to test
inline constexpr std::size_t kMaxViewOccluders = 16;  // per camera, those that cover most of it

struct FramePlan {
    glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};  // unit length
    std::vector<glm::vec4> bounds;  // per Frame::meshes: world bounding sphere of drawable instances
    InstanceBatches staticOpaque;  // the static shadow-only included: only the cells tell them apart
    StaticCells staticCells;  // over staticOpaque
    InstanceBatches dynamicOpaque;
    InstanceBatches dynamicShadowOnly;  // moving shadow-only casters, by mesh
    std::vector<Occluder> occluders;  // static boxes at least kMinOccluderSide on each side
    std::vector<std::uint32_t> staticTransparent, transparent;  // transparent: static ones first
    std::uint64_t staticVersion = 0;  // Frame::staticVersion the static part was worked out for
    std::vector<std::uint32_t> projectors;  // indices into Frame::projectors that can show
    std::vector<CameraPlan> cameras;        // in draw order
    UiGeometry ui;
    std::vector<std::uint64_t> marks;       // scratch: one bit per place in staticOpaque.instances
};

inline constexpr int kShaftBlurPasses = 2;           // radial blur passes for light shafts
inline constexpr std::uint32_t kBoxTriangles = 12;  // a projector volume
inline constexpr float kMinRenderScale = 0.25f;       // below it a view is a smear

// The shadow-map size used for `requested`: 16 to 2048 texels a side (a software rasteriser
// pays for every texel).
int ShadowMapSize(int requested);

// Rebuilds `plan` for `frame` (keeping vector capacity between frames, and the static part
// while frame.staticVersion is that of the last call).
void PlanFrame(const Frame& frame, const ResourceRegistry& resources, int shadowMapSize, FramePlan& plan);

// Adds the instances `plan` draws and leaves out to `stats`.
void CountObjects(const FramePlan& plan, Stats& stats);

// The draw calls and triangles that carrying out `plan` issues, and its instance counts.
Stats CountDraws(const FramePlan& plan, const Frame& frame, const ResourceRegistry& resources);

// World-space bounding sphere of an instance (xyz centre, w radius).
glm::vec4 WorldBounds(const MeshInfo& mesh, const glm::mat4& world);

// The six planes of a view (inside: dot(xyz, p) + w >= 0), unit normals.
using Frustum = std::array<glm::vec4, 6>;
Frustum FrustumPlanes(const glm::mat4& viewProjection);
bool InView(const Frustum& planes, const glm::vec4& sphere);

// The occluders of `plan` that `camera` (seen at `aspect`) can use, into `out`: those in its
// view whose range of distances holds it, that its near plane cannot cut, the
// kMaxViewOccluders nearest to filling the view.
void ChooseOccluders(const FramePlan& plan, const Frame& frame, const Camera& camera, float aspect,
                     const Frustum& planes, ViewOccluders& out);

// Whether a world sphere (xyz centre, w radius), or a world box [low, high], lies wholly behind
// one of `occluders`: every line from the eye to a point of it passes through that box.
bool Hidden(const ViewOccluders& occluders, const glm::vec4& sphere);
bool Hidden(const ViewOccluders& occluders, const glm::vec3& low, const glm::vec3& high);

// Appends to `out` the instances of plan.staticOpaque whose bounding sphere touches `planes`
// (and whose range of distances holds `eye`) and is not hidden behind `occluders`, in its order
// and batches: cells first, then the instances of the cells that touch the view. `marks` is
// scratch (plan.marks in a frame). Returns how many were left out for being hidden.
std::uint32_t CullStatic(const FramePlan& plan, const Frustum& planes, const glm::vec3& eye,
                         const ViewOccluders& occluders, std::vector<std::uint64_t>& marks,
                         InstanceBatches& out);

}  // namespace platform::render::gl
