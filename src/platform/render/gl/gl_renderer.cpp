/*
 * Draws a Frame with OpenGL or OpenGL ES. Render plans the frame, streams the records of the mesh
 * instances to one buffer, then runs the passes camera by camera and lays the UI over the window.
 * Meshes and textures live twice under one id: in the registry, which the planner reads, and in
 * maps of GL objects, which the draw calls read, so uploading and releasing touch both. The passes
 * share GL state, and a pass sets up or restores what the next one relies on, so their order
 * matters. A GL context must be current from construction to destruction.
 */
#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "platform/render/gl/draw_plan.h"
#include "platform/gl/gl_api.h"
#include "platform/render/gl/gl_objects.h"
#include "platform/render/gl/post_effects.h"
#include "platform/render/gl/render_targets.h"
#include "platform/render/gl/resource_registry.h"
#include "platform/render/gl/shader_program.h"
#include "platform/render/gl/shaders.h"
#include "platform/render/gl/warm_up.h"

namespace platform::render {

namespace {

using gl::Batch;
using gl::CameraPlan;
using gl::InstanceBatches;
using gl::ShaderProgram;

constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};

// What a batched draw reads per instance (attribute locations 3-9).
struct InstanceRecord {
    // A matrix attribute takes one location per column, so world fills 3 to 6 and the three
    // vectors after it fill 7, 8 and 9.
    glm::mat4 world;
    glm::vec4 color;
    glm::vec4 emissive;  // w: gloss, plus 2 for a facade of windows (see shaders::kLitFragment)
    glm::vec4 uvTransform;  // offset xy, scale zw
};
// 64 bytes of matrix and three vectors of 16. Padding or a new field would change the stride, and
// PointInstances and the shader inputs have to follow.
static_assert(sizeof(InstanceRecord) == 112);

// What one particle quad reads at locations 1 and 2: position in xyz with the size in w, then the
// color. DrawParticles points the attributes at it.
struct ParticleRecord {
    glm::vec4 centerSize;
    glm::vec4 color;
};

// The vertex array remembers the attribute layout and the index buffer, so binding it is enough to
// draw. Only UploadMesh fills in bytes: the renderer's own box keeps 0 and stays out of the memory
// count.
struct GlMesh {
    gl::VertexArray vao;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
    std::size_t bytes = 0;

    // Three indices make a triangle, as meshes are drawn as GL_TRIANGLES: the box's 36 indices
    // give 12.
    std::int64_t Triangles() const { return indexCount / 3; }
};

// The linear and mipmaps flags are not texture state here; BindTexture turns them into one of the
// shared samplers. The size bounds what UpdateTexture accepts, and bytes is what a release takes
// off the memory count again.
struct GlTexture {
    gl::Texture texture;
    bool linear = true;
    bool mipmaps = false;
    // One texel, which is what UploadTexture really allocates for an image that is not well
    // formed.
    glm::ivec2 size{1};
    std::size_t bytes = 0;
    Texels texels = Texels::Rgba;
};

// Storage for CreateTexture's textures, for the bound texture. A grey texture's (red, red, red,
// green) is taken in the shader: WebGL has no texture swizzle.
std::size_t AllocateTexels(glm::ivec2 size, Texels texels) {
    const bool grey = texels == Texels::GreyAlpha;
    // The null pointer allocates without filling: the texels have no defined content until
    // UpdateTexture or the copy in ResizeTexture writes them.
    glTexImage2D(GL_TEXTURE_2D, 0, grey ? GL_RG8 : GL_RGBA8, size.x, size.y, 0, grey ? GL_RG : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists. Ending the chain there keeps the texture complete, since GL otherwise
    // expects smaller levels as soon as a mipmap filter is used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Two bytes a texel for grey and alpha, four for RGBA: 256 x 256 takes 131072 or 262144 bytes.
    // Widened before multiplying so large sizes do not overflow an int.
    return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * (grey ? 2 : 4);
}

InstanceRecord Record(const MeshInstance& instance) {
    const Material& m = instance.material;
    // Gloss and the window flag share one float: gloss 0.5 is sent as 0.5 without windows and as
    // 2.5 with them.
    return {instance.world, m.color, glm::vec4(m.emissive, m.gloss + (m.windows ? 2.0f : 0.0f)),
            glm::vec4(m.textureOffset.x, m.textureOffset.y, m.textureScale.x, m.textureScale.y)};
}

// With a buffer bound, GL takes the pointer argument of attribute and index calls as a byte offset
// into it.
const void* ByteOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Points the instance attributes of the bound vertex array at record `first` of `buffer`.
void PointInstances(GLuint buffer, std::size_t first) {
    constexpr auto stride = static_cast<GLsizei>(sizeof(InstanceRecord));
    // The draw calls used here have no base instance, so a batch starts further into the buffer by
    // moving the pointers. Record 3 begins at byte 336, and its color at 336 + 64 = 400.
    const std::size_t base = first * sizeof(InstanceRecord);
    // glVertexAttribPointer captures the buffer bound at the time of the call, so this has to come
    // first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                              ByteOffset(base + offsetof(InstanceRecord, world) + sizeof(glm::vec4) * column));
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(base + offsetof(InstanceRecord, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(base + offsetof(InstanceRecord, emissive)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(base + offsetof(InstanceRecord, uvTransform)));
}

// Projectors and particles have no opaque mode.
Blend Translucent(Blend blend) { return blend == Blend::Opaque ? Blend::Alpha : blend; }

// Matches uBlend in shaders::kBlendOutput.
int BlendCode(Blend blend) {
    switch (blend) {
        case Blend::Opaque: return 0;
        case Blend::Alpha: return 1;
        case Blend::Additive: return 2;
    }
    // Reached only by a value outside the enumerators, which then counts as opaque.
    return 0;
}

// Alpha keeps the target's coverage right for overlay cameras (see Camera::clearColor).
void SetBlend(Blend blend) {
    switch (blend) {
        case Blend::Opaque:
            glDisable(GL_BLEND);
            break;
        case Blend::Alpha:
            glEnable(GL_BLEND);
            // Color is weighted by source alpha, but alpha itself is added with factor one: 0.5
            // drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75 coverage. With the color factors for
            // both it would stay at 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Additive:
            glEnable(GL_BLEND);
            // Color is added as the shader outputs it, without a factor from its alpha, and the
            // target's alpha is kept, so a glow adds light but no coverage.
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
}

// Replaces the buffer's whole store and leaves it bound. The GL_ELEMENT_ARRAY_BUFFER binding
// belongs to the bound vertex array, so index uploads need the right one bound beforehand.
void Upload(GLenum target, GLuint buffer, std::size_t bytes, const void* data, GLenum usage) {
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
}

// A unit box around the origin, front faces counter-clockwise from outside in our left-handed
// space (cross(b - a, c - a) points inwards), like every mesh we draw.
geometry::MeshData UnitBox() {
    geometry::MeshData box;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the sides, bit 0 for x, bit 1 for y and bit 2 for z: corner 5 is
        // (0.5, -0.5, 0.5).
        box.vertices.push_back(geometry::Vertex{{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f}});
    }
    // Corners go round each face's edge, so the diagonal from the first to the third splits it in
    // two. Their direction is not consistent from face to face; the loop below settles it per
    // triangle.
    constexpr std::array<std::array<std::uint32_t, 4>, 6> faces{
        {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}};
    for (const auto& f : faces) {
        for (const auto& t : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
            const glm::vec3 a = box.vertices[t[0]].position, b = box.vertices[t[1]].position,
                            c = box.vertices[t[2]].position;
            // The box is centered on the origin, so a + b + c points outwards and a negative dot
            // product means the cross product points inwards, as wanted. Triangle 0, 1, 3 has
            // cross (0, 0, 1) and sum (0.5, -0.5, -1.5), giving -1.5, and is kept; 4, 5, 7 gives
            // +1.5 and becomes 4, 7, 5.
            const bool inward = glm::dot(glm::cross(b - a, c - a), a + b + c) < 0.0f;
            box.indices.insert(box.indices.end(), {t[0], inward ? t[1] : t[2], inward ? t[2] : t[1]});
        }
    }
    return box;
}

// `instanced` meshes read per-instance attributes 3-9 (pointed at per batch).
GlMesh MakeMesh(const geometry::MeshData& data, bool instanced) {
    // Vertices are uploaded as raw memory, so position, normal and uv must stay packed floats: 12
    // + 12 + 8 bytes.
    static_assert(sizeof(geometry::Vertex) == 32);
    GlMesh mesh;
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
    // Bound before the uploads so that the attribute pointers and the index buffer are recorded in
    // this mesh's vertex array.
    glBindVertexArray(mesh.vao.Name());
    Upload(GL_ARRAY_BUFFER, mesh.vertices.Name(), data.vertices.size() * sizeof(geometry::Vertex), data.vertices.data(),
           GL_STATIC_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(geometry::Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(geometry::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(geometry::Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(geometry::Vertex, uv)));
    // Enabled with a divisor of 1, so they advance once per instance, but not yet pointed at a
    // buffer: PointInstances has to run before such a mesh is drawn. Without instanced the loop
    // ends at once.
    for (GLuint location = 3; instanced && location <= 9; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
    Upload(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.Name(), data.indices.size() * sizeof(std::uint32_t),
           data.indices.data(), GL_STATIC_DRAW);
    // Unbound so that a later index buffer bind cannot replace the one recorded in this mesh.
    glBindVertexArray(0);
    return mesh;
}

gl::PixelFormat HdrFormat() {
    // ES 3.0 can only draw into half floats with an extension (core from ES 3.2).
    const bool floatTargets = platform::gl::IsDesktopGl() || platform::gl::GlVersion() >= 32 ||
                              platform::gl::HasGlExtension("GL_EXT_color_buffer_half_float") ||
                              platform::gl::HasGlExtension("GL_EXT_color_buffer_float");
    // The last number is the bytes per pixel: four half floats make 8. In the fallback below, four
    // bytes make 4, and colors above 1 are cut off when written.
    if (floatTargets) return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
}

// First in the constructor's initializer list, so a context that is too old throws before a shader
// is compiled or a texture made.
std::string CheckedHeader() {
    const bool desktop = platform::gl::IsDesktopGl();
    const int version = platform::gl::GlVersion();
    // The version is ten times the major number plus the minor. The renderer needs 3.3 on desktop
    // and 3.0 on ES, so ES 2.0 arrives as 20 and is reported as "ES 2.0".
    if (version < (desktop ? 33 : 30)) {
        throw std::runtime_error("OpenGL " + std::string(desktop ? "" : "ES ") + std::to_string(version / 10) + "." +
                                 std::to_string(version % 10) + " is too old for the renderer");
    }
    return gl::ShaderHeader(desktop);
}

}  // namespace

// Holds the GL objects, the registry and the scratch lists behind GlRenderer. The scratch lists
// are rebuilt by each frame that draws; meshes, textures and the memory counts live until they are
// released.
class GlRenderer::Impl {
public:
    // The numbers beside the sampler names are texture units, and the draw code has to bind to the
    // same ones: the lit program reads its texture from 0 and the shadow map from 1, while the
    // projector program reads depth from 0 and its own texture from 1.
    explicit Impl(const GlRendererOptions& options)
        : _header(CheckedHeader()),
          _hdr(HdrFormat()),
          _shadowCap(gl::ShadowMapSize(options.shadowMapSize)),
          _shadowSize(_shadowCap),
          _shadowMap(std::in_place, glm::ivec2(_shadowSize)),
          _lit("lit", _header, {gl::shaders::kLitVertex}, {gl::shaders::kBlendOutput, gl::shaders::kLitFragment},
               {{"uTexture", 0}, {"uShadowMap", 1}}),
          _shadow("shadow", _header, {gl::shaders::kShadowVertex}, {gl::shaders::kShadowFragment}),
          _projector("projector", _header, {gl::shaders::kProjectorVertex},
                     {gl::shaders::kBlendOutput, gl::shaders::kProjectorFragment}, {{"uDepth", 0}, {"uTexture", 1}}),
          _particle("particle", _header, {gl::shaders::kParticleVertex},
                    {gl::shaders::kBlendOutput, gl::shaders::kParticleFragment}, {{"uTexture", 0}}),
          _ui("ui", _header, {gl::shaders::kUiVertex}, {gl::shaders::kUiFragment}, {{"uTexture", 0}}),
          _post(_header),
          _white(gl::SolidTexture(kWhite)),
          _box(MakeMesh(UnitBox(), false)) {
        // Rows are packed without padding. At GL's default alignment of 4, a grey texture 3 texels
        // wide, 6 bytes a row, would be read as 8 bytes a row and come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glFrontFace(GL_CCW);
        SetUpSamplers();
        SetUpParticles();
        SetUpUi();
    }

    // The registry hands out the id and the GL mesh is stored under the same value, which is how
    // DrawBatches finds what the plan names.
    MeshId UploadMesh(const geometry::MeshData& data) {
        const MeshId id = _registry.AddMesh(data);
        GlMesh& mesh = _meshes.emplace(id.value, MakeMesh(data, true)).first->second;
        mesh.bytes = data.vertices.size() * sizeof(geometry::Vertex) + data.indices.size() * sizeof(std::uint32_t);
        _memory.meshes += mesh.bytes;
        return id;
    }

    void ReleaseMesh(MeshId mesh) {
        _registry.RemoveMesh(mesh);
        // A second release or an unknown id finds nothing here, so the bytes are taken off the
        // count only once.
        if (const auto it = _meshes.find(mesh.value); it != _meshes.end()) {
            _memory.meshes -= it->second.bytes;
            _meshes.erase(it);
        }
    }

    TextureId UploadTexture(const Image& image, bool linear, bool mipmaps) {
        const TextureId id = _registry.AddTexture(image);
        GlTexture texture{gl::Texture(), linear, mipmaps};
        glBindTexture(GL_TEXTURE_2D, texture.texture.Name());
        // An image that is not well formed still gets an id and a texture, a single white texel,
        // so callers need not handle a failure.
        const bool wellFormed = gl::IsWellFormed(image);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, wellFormed ? image.width : 1, wellFormed ? image.height : 1, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, wellFormed ? image.rgba.data() : kWhite.data());
        // Built from level 0, so this has to follow the upload.
        if (mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        if (wellFormed) texture.size = {image.width, image.height};
        // A full mipmap chain adds about a third: 256 x 256 x 4 = 262144 bytes counts as 349525.
        // Without mipmaps the factor is 3 / 3 and changes nothing. Multiplying before dividing
        // keeps the fraction.
        texture.bytes = static_cast<std::size_t>(texture.size.x) * static_cast<std::size_t>(texture.size.y) * 4 *
                        (mipmaps ? 4 : 3) / 3;
        _memory.textures += texture.bytes;
        _textures.emplace(id.value, std::move(texture));
        return id;
    }

    TextureId CreateTexture(glm::ivec2 size, bool linear, Texels texels) {
        // Zero or negative sizes become 1, so the registry, the GL storage and the byte count
        // agree on a real size.
        size = glm::max(size, glm::ivec2(1));
        const TextureId id = _registry.AddTexture(size);
        GlTexture texture{gl::Texture(), linear, false, size, 0, texels};
        glBindTexture(GL_TEXTURE_2D, texture.texture.Name());
        texture.bytes = AllocateTexels(size, texels);
        _memory.textures += texture.bytes;
        _textures.emplace(id.value, std::move(texture));
        return id;
    }

    void UpdateTexture(TextureId id, glm::ivec2 at, const Image& image) {
        const auto it = _textures.find(id.value);
        // Updates that do not fit entirely are ignored, not clipped, and so are unknown ids. In a
        // texture 64 texels wide, an image 4 wide fits at x = 60 but not at 61.
        if (it == _textures.end() || !gl::IsWellFormed(image) || at.x < 0 || at.y < 0 ||
            at.x + image.width > it->second.size.x || at.y + image.height > it->second.size.y)
            return;
        glBindTexture(GL_TEXTURE_2D, it->second.texture.Name());
        if (it->second.texels == Texels::Rgba) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, at.x, at.y, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            image.rgba.data());
            return;
        }
        // Callers pass RGBA whatever the texture stores. A grey texture keeps only red and alpha,
        // so (200, 10, 20, 128) becomes (200, 128), and half the bytes are enough.
        std::vector<std::uint8_t> greyAlpha(image.rgba.size() / 2);
        for (std::size_t p = 0; p < greyAlpha.size() / 2; ++p) {
            greyAlpha[p * 2] = image.rgba[p * 4];
            greyAlpha[p * 2 + 1] = image.rgba[p * 4 + 3];
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, at.x, at.y, image.width, image.height, GL_RG, GL_UNSIGNED_BYTE,
                        greyAlpha.data());
    }

    // Keeps the id and the texels both sizes share, counted from (0, 0). Texels beyond the old
    // size have no defined content until they are updated. An unknown id does nothing.
    void ResizeTexture(TextureId id, glm::ivec2 size) {
        const auto it = _textures.find(id.value);
        if (it == _textures.end()) return;
        size = glm::max(size, glm::ivec2(1));
        GlTexture& texture = it->second;
        // A second texture object, because the old one must stay readable until the copy is done.
        gl::Texture resized;
        glBindTexture(GL_TEXTURE_2D, resized.Name());
        const std::size_t bytes = AllocateTexels(size, texture.texels);
        // The old pixels are read through a framebuffer: no copy of them in our memory.
        const glm::ivec2 kept = glm::min(size, texture.size);
        gl::Framebuffer source;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source.Name());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.texture.Name(), 0);
        // Reads from the read framebuffer, here the old texture, and writes to the texture bound
        // to GL_TEXTURE_2D, which is still the resized one. Binding another texture in between
        // would misdirect the copy.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kept.x, kept.y);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Taken off before texture.bytes is overwritten, or the total would drift.
        _memory.textures -= texture.bytes;
        texture.texture = std::move(resized);
        // Only level 0 was allocated and copied, so from now on BindTexture has to pick a sampler
        // without mipmaps.
        texture.mipmaps = false;
        texture.size = size;
        texture.bytes = bytes;
        _memory.textures += texture.bytes;
        _registry.ResizeTexture(id, size);
    }

    void ReleaseTexture(TextureId texture) {
        _registry.RemoveTexture(texture);
        if (const auto it = _textures.find(texture.value); it != _textures.end()) {
            _memory.textures -= it->second.bytes;
            _textures.erase(it);
        }
    }

    DeviceMemory Memory() const {
        // Meshes and textures are counted as they come and go. Render targets are summed up here
        // instead, since they change with the cameras and the shadow map size. Vertex and instance
        // stream buffers are not included.
        DeviceMemory memory = _memory;
        memory.targets = _shadowMap->bytes;
        for (const gl::CameraTargets& camera : _targets) memory.targets += camera.Bytes();
        return memory;
    }

    void Render(const Frame& frame) {
        // Cleared before the early return, so a frame without area reports zero draws and not
        // those of the frame before.
        _stats = {};
        _size = glm::max(frame.size, glm::ivec2(0));
        if (_size.x == 0 || _size.y == 0) return;
        // A frame can ask for a smaller map than the renderer was created for, but not a larger
        // one. The map is rebuilt only when the resulting size changes.
        if (const int size = std::min(_shadowCap, gl::ShadowMapSize(frame.shadowMapSize)); size != _shadowSize) {
            _shadowSize = size;
            _shadowMap.reset();
            _shadowMap.emplace(glm::ivec2(size));
        }
        // Takes the shadow map size, so it must come after the resize above. UploadInstances and
        // the draws below read the plan it fills.
        gl::PlanFrame(frame, _registry, _shadowSize, _plan);
        UploadInstances(frame);

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, _size.x, _size.y);
        // glClear obeys the scissor box and the color mask, so both are opened first; leftovers
        // would leave parts of the window uncleared.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // Targets belong to a camera's position in the plan and are kept from frame to frame. With
        // fewer cameras the surplus ones are dropped.
        _targets.resize(_plan.cameras.size());
        for (std::size_t i = 0; i < _plan.cameras.size(); ++i) {
            DrawCamera(frame, _plan.cameras[i], _targets[i], _slices[i]);
        }
        DrawUi();
        glBindVertexArray(0);
        gl::CountObjects(_plan, _stats);
    }

    // Reads back the window at the size of the last Render, with the top row first. Call it before
    // the buffers are swapped, as the back buffer's content is undefined after that.
    Image ReadPixels() const {
        Image image;
        // Also the case before the first frame: the caller gets an image without pixels.
        if (_size.x == 0 || _size.y == 0) return image;
        image.width = _size.x;
        image.height = _size.y;
        const std::size_t row = static_cast<std::size_t>(_size.x) * 4;
        std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(_size.y));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.rgba.resize(bottomUp.size());
        for (int y = 0; y < _size.y; ++y) {
            // GL returns the bottom row first, so rows are copied in reverse: with a height of 3,
            // row 0 comes from row 2.
            std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * row,
                        bottomUp.data() + static_cast<std::size_t>(_size.y - 1 - y) * row, row);
        }
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;  // screenshots are opaque
        return image;
    }

    Stats LastStats() const { return _stats; }

    // Through the same path as every frame, with a plan and targets of its own so the game's
    // stay as they are.
    bool WarmUp() {
        // Each call draws one slice, so the cost can be spread over several frames. Once all are
        // done, further calls return here without touching GL.
        if (_warmUpSlice >= gl::kWarmUpSlices) return false;
        const MeshId box = UploadMesh(UnitBox());
        Image pixels;
        pixels.width = pixels.height = 2;
        // 2 x 2 texels of 4 bytes, all opaque white.
        pixels.rgba.assign(16, 255);
        const TextureId texture = UploadTexture(pixels, true, false);
        // Render overwrites both, so they are saved and put back below; ReadPixels and LastStats
        // then still describe the game's last frame.
        const glm::ivec2 size = _size;
        const Stats stats = _stats;
        // Render works on _plan and _targets, so the spare pair takes their place for this one
        // call. The swaps after it must mirror these two.
        std::swap(_plan, _warmPlan);
        std::swap(_targets, _warmTargets);
        Frame warm = gl::WarmUpFrame(_warmUpSlice++, box, texture);
        warm.shadowMapSize = _shadowSize;  // the game's shadow map as it is
        Render(warm);
        std::swap(_plan, _warmPlan);
        std::swap(_targets, _warmTargets);
        // Frees the warm-up's render targets now, so they do not occupy memory between calls.
        _warmTargets.clear();
        _warmPlan = {};
        _size = size;
        _stats = stats;
        // Only after Render, since the warm-up frame draws with this box and texture by id.
        ReleaseMesh(box);
        ReleaseTexture(texture);
        return _warmUpSlice < gl::kWarmUpSlices;
    }

private:
    // Where a camera's records start in the stream buffer.
    struct CameraSlices {
        // These count records, not bytes; PointInstances multiplies by the record size.
        std::size_t shadow = 0;
        std::size_t opaqueStatic = 0;
        std::size_t opaqueDynamic = 0;
        std::size_t transparent = 0;
    };

    void SetUpSamplers() {
        for (std::size_t i = 0; i < _samplers.size(); ++i) {
            // The index is a bit set that SamplerFor has to build in the same way: 4 for linear, 2
            // for mipmaps, 1 for repeat. Sampler 5 is linear and repeating without mipmaps.
            const bool linear = (i & 4) != 0, mipmaps = (i & 2) != 0, repeat = (i & 1) != 0;
            const GLuint s = _samplers[i].Name();
            const GLint min = mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                      : (linear ? GL_LINEAR : GL_NEAREST);
            // A sampler bound to a unit overrides the filter and wrap state of the texture there,
            // so textures need none of their own and one texture can repeat in one pass and clamp
            // in another.
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min);
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        }
    }

    void SetUpParticles() {
        // One quad as a triangle strip, shared by all particles.
        constexpr std::array<float, 8> corners{-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        glBindVertexArray(_particleVao.Name());
        Upload(GL_ARRAY_BUFFER, _particleCorners.Name(), sizeof(corners), corners.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // The per-particle attributes. As with meshes, they are only enabled here and pointed at
        // their records just before the draw.
        for (GLuint location = 1; location <= 2; ++location) {
            glEnableVertexAttribArray(location);
            glVertexAttribDivisor(location, 1);
        }
        glBindVertexArray(0);
    }

    // The layout can be recorded once, although the buffers are still empty: DrawUi refills the
    // same buffer objects, so the pointers stay valid.
    void SetUpUi() {
        glBindVertexArray(_uiVao.Name());
        glBindBuffer(GL_ARRAY_BUFFER, _uiVertices.Name());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _uiIndices.Name());
        constexpr auto stride = static_cast<GLsizei>(sizeof(gl::UiVertex));
        const auto attribute = [&](GLuint location, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset));
        };
        attribute(0, 2, offsetof(gl::UiVertex, position));
        attribute(1, 2, offsetof(gl::UiVertex, uv));
        attribute(2, 4, offsetof(gl::UiVertex, color));
        attribute(3, 2, offsetof(gl::UiVertex, local));
        attribute(4, 4, offsetof(gl::UiVertex, params));
        glBindVertexArray(0);
    }

    void CountDraw(std::int64_t triangles) {
        ++_stats.drawCalls;
        _stats.triangles += triangles;
    }

    // Every record a camera draws, in one stream: its shadow casters, its visible opaque
    // batches, its transparent instances.
    void UploadInstances(const Frame& frame) {
        _streamRecords.clear();
        const auto add = [&](const std::vector<std::uint32_t>& list) {
            // The list starts where the stream ends so far. With 5 casters, 3 static, 2 dynamic
            // and 4 transparent instances the first camera's slices start at 0, 5, 8 and 10, and
            // the next camera's at 14. An instance in several lists gets a record in each.
            const std::size_t first = _streamRecords.size();
            for (const std::uint32_t i : list) _streamRecords.push_back(Record(frame.meshes[i]));
            return first;
        };
        _slices.resize(_plan.cameras.size());
        for (std::size_t c = 0; c < _plan.cameras.size(); ++c) {
            const CameraPlan& camera = _plan.cameras[c];
            _slices[c].shadow = add(camera.shadowCasters.instances);
            _slices[c].opaqueStatic = add(camera.opaqueStatic.instances);
            _slices[c].opaqueDynamic = add(camera.opaqueDynamic.instances);
            _slices[c].transparent = add(camera.transparent);
        }
        // One upload for the whole frame, before the first draw. Later passes only move attribute
        // pointers within it.
        Upload(GL_ARRAY_BUFFER, _streamInstances.Name(), _streamRecords.size() * sizeof(InstanceRecord),
               _streamRecords.data(), GL_STREAM_DRAW);
    }

    GLuint SamplerFor(bool linear, bool mipmaps, bool repeat) const {
        // The same bits as in SetUpSamplers; a change to one needs the same change in the other.
        return _samplers[(linear ? 4u : 0u) | (mipmaps ? 2u : 0u) | (repeat ? 1u : 0u)].Name();
    }

    // A caller's texture: repeating on meshes, clamped in the UI and under projectors.
    void BindTexture(GLuint unit, TextureId id, bool repeat) const {
        glActiveTexture(GL_TEXTURE0 + unit);
        const auto it = _textures.find(id.value);
        // An id never issued or already released draws with the white texel instead of failing.
        // The sampler is set in both branches, as the one left on the unit would otherwise apply.
        if (it == _textures.end()) {
            glBindTexture(GL_TEXTURE_2D, _white.Name());
            glBindSampler(unit, SamplerFor(false, false, repeat));
        } else {
            glBindTexture(GL_TEXTURE_2D, it->second.texture.Name());
            glBindSampler(unit, SamplerFor(it->second.linear, it->second.mipmaps, repeat));
        }
    }

    // Draws a list that is already in the stream buffer, where base is its first record. Batches
    // count from the start of their own list: base 8 and first 2 read from record 10.
    void DrawBatches(const InstanceBatches& list, GLuint buffer, std::size_t base, bool textured) {
        for (const Batch& batch : list.batches) {
            // Throws if the mesh has no GL object, so a mesh may not be released between planning
            // and drawing.
            const GlMesh& mesh = _meshes.at(batch.mesh.value);
            // Bound before PointInstances, which writes its pointers into the bound vertex array.
            glBindVertexArray(mesh.vao.Name());
            PointInstances(buffer, base + batch.first);
            if (textured) BindTexture(0, batch.texture, true);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(batch.count));
            CountDraw(mesh.Triangles() * batch.count);
        }
    }

    static void SetFog(ShaderProgram& program, const Fog& fog) {
        // Kept at 0.001 or more, so equal or reversed distances do not divide by zero. The shader
        // gets the reciprocal: fog from 10 to 60 sends 0.02.
        const float range = std::max(fog.end - fog.start, 1e-3f);
        program.Set("uFogColor", fog.color);
        program.Set("uFog", glm::vec3(fog.start, 1.0f / range, fog.enabled ? 1.0f : 0.0f));
    }

    // All cameras share one shadow map, which this clears and redraws. A camera therefore has to
    // finish its lit draws before the next one gets here.
    void DrawShadowMap(const gl::ShadowView& shadow, const InstanceBatches& casters, std::size_t base) {
        glBindFramebuffer(GL_FRAMEBUFFER, _shadowMap->framebuffer.Name());
        glViewport(0, 0, _shadowSize, _shadowSize);
        // Clearing depth obeys the depth mask, so writing has to be on first.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Faces turned away from the sun cast: lit faces then never shadow themselves, and the
        // ground, facing the sun, costs nothing here. A lone quad only casts from its back.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        SetBlend(Blend::Opaque);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the light, more on steep faces, so that
        // rounding does not make a surface shadow itself.
        glPolygonOffset(1.5f, 2.0f);
        _shadow.Use();
        _shadow.Set("uViewProjection", shadow.viewProjection);
        DrawBatches(casters, _streamInstances.Name(), base, false);
        // Left on, it would also shift the depths of the scene drawn next.
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Sets what the lit program needs for the whole camera and leaves the program in use. The
    // uBlend uniform is left to the callers, as it changes between draws.
    void SetLighting(const Frame& frame, const Camera& camera, const CameraPlan& plan,
                     const glm::mat4& viewProjection) {
        const Sun& sun = frame.sun;
        _lit.Use();
        _lit.Set("uViewProjection", viewProjection);
        _lit.Set("uSunDirection", _plan.sunDirection);
        _lit.Set("uSunColor", sun.color * sun.intensity);
        _lit.Set("uAmbient", frame.ambient);
        _lit.Set("uCameraPosition", camera.position);
        SetFog(_lit, frame.fog);
        if (plan.shadow) {
            // Clip space [-1, 1] to texture space [0, 1].
            const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                        glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
            _lit.Set("uShadowMatrix", toTexture * plan.shadow->viewProjection);
            // In order: the strength, limited to 0 to 1; the width of one shadow texel in texture
            // coordinates, 1 / 1024 for a map of 1024; one and a half times the plan's texelSize;
            // and the shadow distance.
            _lit.Set("uShadow", glm::vec4(std::clamp(sun.shadowStrength, 0.0f, 1.0f),
                                          1.0f / static_cast<float>(_shadowSize), plan.shadow->texelSize * 1.5f,
                                          plan.shadow->distance));
        } else {
            // A strength of zero stands for no shadow, so the map's old content is not used for
            // this camera.
            _lit.Set("uShadow", glm::vec4(0.0f));
        }
        // Bound without a shadow too: the program still declares the sampler, and unit 1 may hold
        // a projector's texture from the camera before.
        gl::BindTarget(1, _shadowMap->texture.Name());
    }

    void DrawCamera(const Frame& frame, const CameraPlan& plan, gl::CameraTargets& targets,
                    const CameraSlices& slices) {
        const Camera& camera = frame.cameras[plan.camera];
        // Has to come before the framebuffers are used, because it fits them to this camera's
        // plan.
        targets.Fit(plan, _hdr);
        const glm::mat4 viewProjection = plan.projection * plan.view;
        // Comes first because it switches framebuffer, viewport and culled side, all of which are
        // set again below for the scene.
        if (plan.shadow) DrawShadowMap(*plan.shadow, plan.shadowCasters, slices.shadow);

        glBindFramebuffer(GL_FRAMEBUFFER, targets.SceneFramebuffer());
        glViewport(0, 0, plan.target.x, plan.target.y);
        glDepthMask(GL_TRUE);
        const glm::vec4 clear = camera.clearColor;
        // The clear color is multiplied by its alpha, matching what alpha blending leaves in the
        // target: (1, 0.5, 0) at alpha 0.5 clears to (0.5, 0.25, 0, 0.5).
        glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        SetBlend(Blend::Opaque);
        SetLighting(frame, camera, plan, viewProjection);
        _lit.Set("uBlend", BlendCode(Blend::Opaque));
        DrawBatches(plan.opaqueStatic, _streamInstances.Name(), slices.opaqueStatic, true);
        DrawBatches(plan.opaqueDynamic, _streamInstances.Name(), slices.opaqueDynamic, true);
        // Mirror floors over the images below them: each writes its depth, so a floor under
        // another is not blended in twice.
        DrawTransparent(frame, plan, slices, true);

        // Projectors read the scene's depth, so they follow everything that writes it. See-through
        // instances and particles come later and are drawn over their light.
        if (!_plan.projectors.empty()) {
            DrawProjectors(frame, camera, plan, targets, viewProjection);
            gl::BindTarget(1, _shadowMap->texture.Name());  // projectors used the unit for their cookie
        }

        // The projector pass leaves its own framebuffer bound and the depth test off, so both are
        // set again.
        glBindFramebuffer(GL_FRAMEBUFFER, targets.SceneFramebuffer());
        glEnable(GL_DEPTH_TEST);
        // See-through surfaces are still hidden by what is in front of them, but write no depth
        // themselves; otherwise one could cut away another drawn after it.
        glDepthMask(GL_FALSE);
        DrawTransparent(frame, plan, slices, false);
        if (!plan.particles.empty()) DrawParticles(frame, plan);
        glDepthMask(GL_TRUE);

        _post.Run(plan, camera, frame.sun, targets, _stats);
    }

    // The see-through instances back to front, or only the mirror floors (the caller sets whether
    // they write depth): highest first, so where floors overlap on screen the one on top hides the
    // ones below it whichever lies nearer the camera, then nearest first.
    void DrawTransparent(const Frame& frame, const CameraPlan& plan, const CameraSlices& slices, bool mirrors) {
        // Holds positions in plan.transparent, not mesh indices, because the records in the stream
        // lie in that same order and are addressed by slices.transparent + k.
        _order.clear();
        for (std::size_t k = 0; k < plan.transparent.size(); ++k)
            if (frame.meshes[plan.transparent[k]].material.mirror == mirrors) _order.push_back(k);
        if (_order.empty()) return;
        if (mirrors) {
            // The plan's list runs back to front, so reversing it gives nearest first, and the
            // stable sort keeps that among floors of equal height. Far to near A at 0, B at 1 and
            // C at 0 become C, B, A and then B, C, A.
            std::reverse(_order.begin(), _order.end());
            std::stable_sort(_order.begin(), _order.end(), [&](std::size_t a, std::size_t b) {
                return frame.meshes[plan.transparent[a]].world[3].y > frame.meshes[plan.transparent[b]].world[3].y;
            });
        }
        _lit.Use();
        // One draw per instance, since the order decides the result and the blend mode can change
        // at each step.
        for (const std::size_t k : _order) {
            const MeshInstance& instance = frame.meshes[plan.transparent[k]];
            const GlMesh& mesh = _meshes.at(instance.mesh.value);
            SetBlend(instance.material.blend);
            _lit.Set("uBlend", BlendCode(instance.material.blend));
            glBindVertexArray(mesh.vao.Name());
            PointInstances(_streamInstances.Name(), slices.transparent + k);
            BindTexture(0, instance.material.texture, true);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            CountDraw(mesh.Triangles());
        }
        // Puts back the opaque state that DrawCamera had set before the mirror pass.
        if (mirrors) SetBlend(Blend::Opaque);
    }

    // Draws each projector's box as a volume over the finished scene. The shader gets the scene
    // depth and the inverse camera matrix along with the box matrices.
    void DrawProjectors(const Frame& frame, const Camera& camera, const CameraPlan& plan,
                        const gl::CameraTargets& targets, const glm::mat4& viewProjection) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets.ProjectorFramebuffer());
        // The scene's depth is an input texture in this pass, so it is neither tested nor written.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        // Back faces, so the box still draws with the camera inside it.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        _projector.Use();
        _projector.Set("uViewProjection", viewProjection);
        _projector.Set("uInverseViewProjection", glm::inverse(viewProjection));
        _projector.Set("uTargetSize", glm::vec2(plan.target));
        _projector.Set("uCameraPosition", camera.position);
        SetFog(_projector, frame.fog);
        gl::BindTarget(0, targets.Depth());
        glBindVertexArray(_box.vao.Name());
        for (const std::uint32_t i : _plan.projectors) {
            const Projector& p = frame.projectors[i];
            // The unit box is scaled first and placed second: size (4, 2, 6) puts its corners 2, 1
            // and 3 from the center along the projector's own axes.
            const glm::mat4 boxToWorld = p.world * glm::scale(glm::mat4(1.0f), p.size);
            const Blend blend = Translucent(p.blend);
            SetBlend(blend);
            _projector.Set("uBlend", BlendCode(blend));
            _projector.Set("uBoxToWorld", boxToWorld);
            _projector.Set("uWorldToBox", glm::inverse(boxToWorld));
            // Normalized because the projector's matrix may carry a scale.
            _projector.Set("uBoxUp", glm::normalize(glm::vec3(p.world[1])));
            _projector.Set("uColor", p.color);
            // Never quite zero, so even the hardest edge keeps a small width.
            _projector.Set("uSoftness", std::clamp(p.edgeSoftness, 1e-3f, 1.0f));
            BindTexture(1, p.texture, false);
            glDrawElements(GL_TRIANGLES, _box.indexCount, GL_UNSIGNED_INT, nullptr);
            CountDraw(gl::kBoxTriangles);
        }
        // The see-through instances that follow rely on back faces being culled.
        glCullFace(GL_BACK);
    }

    void DrawParticles(const Frame& frame, const CameraPlan& plan) {
        _particleRecords.clear();
        for (const gl::ParticleDraw& draw : plan.particles) {
            const auto& particles = frame.particles[draw.system].particles;
            for (const std::uint32_t p : draw.order) {
                // Stored in the planner's drawing order, with all systems one after another in a
                // single buffer.
                _particleRecords.push_back({glm::vec4(particles[p].position, particles[p].size), particles[p].color});
            }
        }
        Upload(GL_ARRAY_BUFFER, _particleInstances.Name(), _particleRecords.size() * sizeof(ParticleRecord),
               _particleRecords.data(), GL_STREAM_DRAW);

        // Quads are drawn whichever way they wind. Culling stays off afterwards; DrawCamera turns
        // it on again for the next camera.
        glDisable(GL_CULL_FACE);
        _particle.Use();
        _particle.Set("uView", plan.view);
        _particle.Set("uProjection", plan.projection);
        SetFog(_particle, frame.fog);
        glBindVertexArray(_particleVao.Name());
        std::size_t first = 0;
        for (const gl::ParticleDraw& draw : plan.particles) {
            const ParticleSystem& system = frame.particles[draw.system];
            const Blend blend = Translucent(system.blend);
            SetBlend(blend);
            _particle.Set("uBlend", BlendCode(blend));
            // BindTexture would quietly supply the white texel, so the shader is told separately
            // whether there is a real texture.
            const bool textured = _registry.Texture(system.texture) != nullptr;
            _particle.Set("uTextured", textured ? 1 : 0);
            BindTexture(0, system.texture, false);
            constexpr auto stride = static_cast<GLsizei>(sizeof(ParticleRecord));
            glBindBuffer(GL_ARRAY_BUFFER, _particleInstances.Name());
            // Moves the attributes to this system's first record. Records are 32 bytes, so a
            // system after one of 100 particles starts at byte 3200.
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                                  ByteOffset(first * sizeof(ParticleRecord) + offsetof(ParticleRecord, centerSize)));
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                  ByteOffset(first * sizeof(ParticleRecord) + offsetof(ParticleRecord, color)));
            const auto count = static_cast<GLsizei>(draw.order.size());
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
            // Each strip of four corners is two triangles. Widened to 64 bits before multiplying.
            CountDraw(2 * std::int64_t{count});
            // Must advance by the number of records written for this system above, or the next one
            // would draw its neighbour's particles.
            first += draw.order.size();
        }
    }

    void DrawUi() {
        const gl::UiGeometry& ui = _plan.ui;
        if (ui.batches.empty()) return;
        // The cameras leave their own framebuffer and viewport behind, while the UI is drawn
        // straight to the window at full size.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, _size.x, _size.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        SetBlend(Blend::Alpha);
        // Bound before the uploads, as the index upload binds its buffer into whichever vertex
        // array is current.
        glBindVertexArray(_uiVao.Name());
        Upload(GL_ARRAY_BUFFER, _uiVertices.Name(), ui.vertices.size() * sizeof(gl::UiVertex), ui.vertices.data(),
               GL_STREAM_DRAW);
        Upload(GL_ELEMENT_ARRAY_BUFFER, _uiIndices.Name(), ui.indices.size() * sizeof(std::uint32_t),
               ui.indices.data(), GL_STREAM_DRAW);
        _ui.Use();
        _ui.Set("uTargetSize", glm::vec2(_size));
        // Kept in list order, because there is no depth test and later batches cover earlier ones.
        for (const gl::UiBatch& batch : ui.batches) {
            BindTexture(0, batch.texture, false);
            const auto texture = _textures.find(batch.texture.value);
            // Tells the shader to spread the two stored channels itself. An unknown id gets 0,
            // which suits the RGBA white texel bound for it.
            _ui.Set("uGreyAlpha", texture != _textures.end() && texture->second.texels == Texels::GreyAlpha ? 1 : 0);
            // GL wants the start in bytes: index 6 lies at byte 24.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                           ByteOffset(batch.firstIndex * sizeof(std::uint32_t)));
            CountDraw(batch.indexCount / 3);
        }
    }

    // Members are initialized in declaration order: the programs and the post effects read
    // _header, and the shadow map reads _shadowSize, which reads _shadowCap. Moving one of these
    // below its users would hand them an unset value.
    std::string _header;
    gl::PixelFormat _hdr;
    int _shadowCap;   // the largest shadow map this renderer makes
    int _shadowSize;  // the one it has now, as the frames ask
    // Optional only so that Render can replace it when the size changes. It is filled from
    // construction on, and the passes use it without checking.
    std::optional<gl::ShadowTarget> _shadowMap;
    ShaderProgram _lit, _shadow, _projector, _particle, _ui;
    gl::PostEffects _post;
    gl::Texture _white;
    GlMesh _box;
    // One for each combination of linear, mipmaps and repeat.
    std::array<gl::Sampler, 8> _samplers;
    gl::VertexArray _particleVao, _uiVao;
    gl::Buffer _particleCorners, _particleInstances, _uiVertices, _uiIndices, _streamInstances;

    // Knows the same ids as the two maps below, but serves the planner.
    gl::ResourceRegistry _registry;
    std::unordered_map<std::uint32_t, GlMesh> _meshes;
    std::unordered_map<std::uint32_t, GlTexture> _textures;

    // The second plan is used only while WarmUp runs and is emptied afterwards.
    gl::FramePlan _plan, _warmPlan;
    std::vector<std::size_t> _order;  // the see-through instances one pass draws, in its order
    std::vector<gl::CameraTargets> _targets, _warmTargets;
    // The next slice to draw; it only goes up, so warming up happens once per renderer.
    int _warmUpSlice = 0;
    // Runs parallel to _plan.cameras, and UploadInstances refills it before cameras are drawn.
    std::vector<CameraSlices> _slices;
    // A member, not a local, so that clearing it each frame keeps the memory for the next.
    std::vector<InstanceRecord> _streamRecords;
    std::vector<ParticleRecord> _particleRecords;
    // The window size of the last Render; zero until then, which ReadPixels takes as nothing to
    // read.
    glm::ivec2 _size{0};
    Stats _stats;
    // Running totals for meshes and textures. The targets field is filled only in the copy that
    // Memory returns.
    DeviceMemory _memory;
};

GlRenderer::GlRenderer(const GlRendererOptions& options) : _impl(std::make_unique<Impl>(options)) {}
// Defined here, where Impl is a complete type, because deleting it through the owning pointer
// needs its full definition.
GlRenderer::~GlRenderer() = default;

MeshId GlRenderer::UploadMesh(const geometry::MeshData& mesh) { return _impl->UploadMesh(mesh); }
void GlRenderer::ReleaseMesh(MeshId mesh) { _impl->ReleaseMesh(mesh); }
TextureId GlRenderer::UploadTexture(const Image& image, bool linear, bool mipmaps) {
    return _impl->UploadTexture(image, linear, mipmaps);
}
void GlRenderer::ReleaseTexture(TextureId texture) { _impl->ReleaseTexture(texture); }
void GlRenderer::Render(const Frame& frame) { _impl->Render(frame); }
Image GlRenderer::ReadPixels() const { return _impl->ReadPixels(); }
Stats GlRenderer::LastFrameStats() const { return _impl->LastStats(); }
TextureId GlRenderer::CreateTexture(glm::ivec2 size, bool linear, Texels texels) {
    return _impl->CreateTexture(size, linear, texels);
}
void GlRenderer::UpdateTexture(TextureId texture, glm::ivec2 at, const Image& image) {
    _impl->UpdateTexture(texture, at, image);
}
void GlRenderer::ResizeTexture(TextureId texture, glm::ivec2 size) { _impl->ResizeTexture(texture, size); }
DeviceMemory GlRenderer::Memory() const { return _impl->Memory(); }
// Returns true while slices remain, so a caller can repeat it until it returns false. It draws
// into the window's framebuffer like a normal frame, so the real frame should be rendered after
// it.
bool GlRenderer::WarmUp() { return _impl->WarmUp(); }

}  // namespace platform::render
