/*
 * Turns a glTF file into a flat list of mesh parts, each with its own vertices, indices, colour
 * and world transform. LoadGltf parses the file into a tinygltf model, then a Reader walks the
 * node tree depth first, multiplying transforms downwards and adding one part per surface
 * primitive. Vertex and index data pass through one bounds check before being read, so the
 * decoding loops do no checks of their own. The first failure stores its message in a string
 * shared with LoadGltf and unwinds the walk, and no partial model is returned.
 */
#include "platform/render/gltf_loader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/transform.hpp>

// Debian's libtinygltf already holds the implementation (with stb_image from libstb), so
// this file only needs the declarations: no TINYGLTF_IMPLEMENTATION here.
#include <tiny_gltf.h>

#include "platform/geometry/shapes.h"

namespace platform::render {
namespace {

// Base colours are all we draw; leaving images undecoded saves time and memory.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // Returning true reports success to tinygltf, so the parse goes on; false would make the load
    // fail over an image.
    return true;
}

// Its own inverse, which is why it can stand on both sides of a local transform and cancel between
// parent and child.
const glm::mat4 kMirrorX = glm::scale(glm::vec3(-1.0f, 1.0f, 1.0f));

// Serves positions and normals alike: for a pure mirror, normals transform exactly as points do,
// and their length is kept.
glm::vec3 Mirrored(glm::vec3 v) { return {-v.x, v.y, v.z}; }

// One accessor's elements, checked to lie inside their buffer.
struct Elements {
    // Points into the model's own buffer, so it is valid only while the model lives unchanged.
    const unsigned char* first = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    // Does no range check; i must be below count and component below components. With stride 16
    // and float components, At(2, 1) lies 2 * 16 + 1 * 4 = 36 bytes past first.
    const unsigned char* At(std::size_t i, int component) const {
        return first + i * stride +
               static_cast<std::size_t>(component * tinygltf::GetComponentSizeInBytes(componentType));
    }
};

// Holds references to the model and the error string, so both must outlive it. The returned
// LoadedModel owns copies of its data and does not depend on either.
class Reader {
public:
    Reader(const tinygltf::Model& model, std::string& error) : _model(model), _error(error) {}

    std::optional<LoadedModel> Read() {
        LoadedModel out;
        _visited.assign(_model.nodes.size(), false);
        // A negative defaultScene means the file names none: the first scene is taken then, or -1
        // if there are no scenes, which selects the parentless nodes below.
        const int scene = _model.defaultScene >= 0 ? _model.defaultScene : _model.scenes.empty() ? -1 : 0;
        if (scene >= static_cast<int>(_model.scenes.size())) {
            Fail("the default scene does not exist");
            return std::nullopt;
        }
        for (const int root : scene >= 0 ? _model.scenes[static_cast<std::size_t>(scene)].nodes : Roots()) {
            if (!Node(root, glm::mat4(1.0f), out)) return std::nullopt;
        }
        return out;
    }

private:
    // Returns false so that a caller can record the reason and leave in one statement. Callers
    // further up only pass the false on, which keeps the innermost message.
    bool Fail(const std::string& message) {
        _error = message;
        return false;
    }

    // Without a scene, every node that is nobody's child.
    std::vector<int> Roots() const {
        std::vector<bool> child(_model.nodes.size(), false);
        for (const tinygltf::Node& node : _model.nodes) {
            for (const int c : node.children) {
                if (c >= 0 && c < static_cast<int>(child.size())) child[static_cast<std::size_t>(c)] = true;
            }
        }
        std::vector<int> roots;
        for (std::size_t i = 0; i < child.size(); ++i) {
            if (!child[i]) roots.push_back(static_cast<int>(i));
        }
        return roots;
    }

    // A 16-number matrix wins over separate translation, rotation and scale; absent parts of those
    // fall back to the identity.
    static glm::mat4 LocalTransform(const tinygltf::Node& node) {
        glm::mat4 m(1.0f);
        if (node.matrix.size() == 16) {
            for (int i = 0; i < 16; ++i) {
                glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);  // column-major
            }
        } else {
            const auto vec3 = [](const std::vector<double>& v, float fallback) {
                return v.size() == 3
                           ? glm::vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]))
                           : glm::vec3(fallback);
            };
            const auto& r = node.rotation;
            // glTF stores quaternions as x, y, z, w, while this glm constructor takes w first,
            // hence r[3] in front.
            const glm::quat rotation = r.size() == 4 ? glm::quat(static_cast<float>(r[3]), static_cast<float>(r[0]),
                                                                 static_cast<float>(r[1]), static_cast<float>(r[2]))
                                                     : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            // Read right to left: a point is scaled, then rotated, then moved. Another order would
            // let the scale distort the rotation or the translation.
            m = glm::translate(vec3(node.translation, 0.0f)) * glm::mat4_cast(rotation) *
                glm::scale(vec3(node.scale, 1.0f));
        }
        // A translation of (2, 3, 4) becomes (-2, 3, 4). Down the tree the inner mirrors cancel,
        // (M P M)(M C M) = M P C M, and the last M undoes the one applied to each vertex, so the
        // chain stays consistent.
        return kMirrorX * m * kMirrorX;  // the same transform, seen in our mirrored space
    }

    bool Node(int index, const glm::mat4& parent, LoadedModel& out) {
        if (index < 0 || index >= static_cast<int>(_model.nodes.size())) return Fail("a node index is out of range");
        // Each node may be reached once. Besides refusing shared children, this ends the recursion
        // when a node is its own descendant.
        if (_visited[static_cast<std::size_t>(index)]) {
            return Fail("node " + std::to_string(index) + " appears twice in the hierarchy");
        }
        _visited[static_cast<std::size_t>(index)] = true;
        const tinygltf::Node& node = _model.nodes[static_cast<std::size_t>(index)];
        const glm::mat4 world = parent * LocalTransform(node);
        // A node without a mesh still matters, since its transform carries on to its children. A
        // mesh used by two nodes yields separate parts, each with its own copy of the vertices.
        if (node.mesh >= 0) {
            if (node.mesh >= static_cast<int>(_model.meshes.size())) return Fail("a mesh index is out of range");
            const tinygltf::Mesh& mesh = _model.meshes[static_cast<std::size_t>(node.mesh)];
            for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
                const std::string where = "mesh " + std::to_string(node.mesh) + " primitive " + std::to_string(p);
                if (!Primitive(mesh.primitives[p], world, where, out)) return false;
            }
        }
        for (const int child : node.children) {
            if (!Node(child, world, out)) return false;
        }
        return true;
    }

    bool Primitive(const tinygltf::Primitive& primitive, const glm::mat4& world, const std::string& where,
                   LoadedModel& out) {
        // tinygltf leaves the mode negative when it is unset, and the format's default is
        // triangles.
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            return true;  // points and lines have no surface to draw
        }
        // Gives the accessor index, or -1 if the primitive lacks the attribute, so one test for a
        // negative value covers absence.
        const auto attribute = [&](const char* name) {
            const auto it = primitive.attributes.find(name);
            return it == primitive.attributes.end() ? -1 : it->second;
        };
        std::vector<glm::vec3> positions, normals;
        std::vector<glm::vec2> uvs;
        if (attribute("POSITION") < 0) return Fail(where + " has no POSITION");
        if (!Floats(attribute("POSITION"), positions, where) ||
            (attribute("NORMAL") >= 0 && !Floats(attribute("NORMAL"), normals, where)) ||
            (attribute("TEXCOORD_0") >= 0 && !Floats(attribute("TEXCOORD_0"), uvs, where))) {
            return false;
        }
        // Normals and UVs are looked up by position index further down, so a shorter list would be
        // read past its end. An empty list counts as absent.
        if ((!normals.empty() && normals.size() != positions.size()) ||
            (!uvs.empty() && uvs.size() != positions.size())) {
            return Fail(where + " has attributes of different lengths");
        }

        std::vector<std::uint32_t> order;
        if (primitive.indices >= 0) {
            if (!Indices(primitive.indices, order, where)) return false;
        } else {
            // Without indices the vertices are used in stored order, so 0, 1, 2 and so on lets
            // both cases share the code below.
            order.resize(positions.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        }
        // Has to come before the triangles are built: SmoothNormals uses these indices on the
        // vertex list unchecked.
        if (std::any_of(order.begin(), order.end(), [&](std::uint32_t i) { return i >= positions.size(); })) {
            return Fail(where + " has an index past its vertices");
        }

        LoadedModel::Part part;
        part.transform = world;
        part.mesh.indices = Triangles(order, mode);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            part.mesh.vertices.push_back({Mirrored(positions[i]),
                                          normals.empty() ? glm::vec3(0.0f) : Mirrored(normals[i]),
                                          uvs.empty() ? glm::vec2(0.0f) : uvs[i]});
        }
        // Relies on the zero normals just written, because the face normals are added onto them.
        if (normals.empty()) SmoothNormals(part.mesh);

        // A negative index means no material; it passes this test and leaves the part's default
        // colour.
        if (primitive.material >= static_cast<int>(_model.materials.size())) {
            return Fail(where + " names a material that does not exist");
        }
        if (primitive.material >= 0) {
            const auto& factor =
                _model.materials[static_cast<std::size_t>(primitive.material)].pbrMetallicRoughness.baseColorFactor;
            if (factor.size() == 4) {
                part.baseColor = glm::vec4(static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                                           static_cast<float>(factor[2]), static_cast<float>(factor[3]));
            }
        }
        out.parts.push_back(std::move(part));
        return true;
    }

    // Rewrites strips and fans as plain triangle lists. Order 0, 1, 2, 3 gives (0, 1, 2) and (2,
    // 1, 3) as a strip, (0, 1, 2) and (0, 2, 3) as a fan. In a plain list, leftover indices are
    // dropped: 7 become 6. Fewer than three give no triangles.
    static std::vector<std::uint32_t> Triangles(const std::vector<std::uint32_t>& order, int mode) {
        if (mode == TINYGLTF_MODE_TRIANGLES)
            return {order.begin(), order.end() - static_cast<std::ptrdiff_t>(order.size() % 3)};
        std::vector<std::uint32_t> out;
        for (std::size_t i = 2; i < order.size(); ++i) {
            if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
                out.insert(out.end(), {order[0], order[i - 1], order[i]});
            } else if (i % 2 == 0) {
                out.insert(out.end(), {order[i - 2], order[i - 1], order[i]});
            } else {
                out.insert(out.end(), {order[i - 1], order[i - 2], order[i]});  // every other strip triangle turns back
            }
        }
        return out;
    }

    // Area-weighted face normals summed at each vertex.
    static void SmoothNormals(geometry::MeshData& mesh) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            geometry::Vertex &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                   &c = mesh.vertices[mesh.indices[t + 2]];
            const glm::vec3 face = geometry::FrontNormal(a.position, b.position, c.position);
            a.normal += face;
            b.normal += face;
            c.normal += face;
        }
        for (geometry::Vertex& v : mesh.vertices) {
            // A vertex in no triangle, or whose faces cancel out, has a zero sum that normalize
            // would turn into NaN; it points up instead.
            v.normal = glm::length(v.normal) > 0.0f ? glm::normalize(v.normal) : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }

    // The gate for all vertex and index data: follows accessor to view to buffer, checks each
    // index on the way, and returns a layout whose elements lie wholly inside both view and
    // buffer.
    std::optional<Elements> Access(int index, const std::string& where) {
        const auto bad = [&](const char* what) {
            Fail(where + ": accessor " + std::to_string(index) + " " + what);
            return std::nullopt;
        };
        if (index < 0 || index >= static_cast<int>(_model.accessors.size())) return bad("does not exist");
        const tinygltf::Accessor& accessor = _model.accessors[static_cast<std::size_t>(index)];
        if (accessor.sparse.isSparse) return bad("is sparse, which is not supported");
        if (accessor.bufferView < 0 || accessor.bufferView >= static_cast<int>(_model.bufferViews.size())) {
            return bad("has no buffer view");
        }
        const tinygltf::BufferView& view = _model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(_model.buffers.size())) return bad("has no buffer");
        const std::vector<unsigned char>& buffer = _model.buffers[static_cast<std::size_t>(view.buffer)].data;
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
        const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
        const int stride = accessor.ByteStride(view);
        if (componentSize <= 0 || components <= 0 || stride <= 0) return bad("has an unknown layout");

        const std::size_t begin = view.byteOffset + accessor.byteOffset;
        const std::size_t elementSize = static_cast<std::size_t>(componentSize * components);
        // The last element needs only its own size, not a full stride, as interleaved data may
        // stop right after it. Three 12-byte elements at stride 16 take 2 * 16 + 12 = 44 bytes,
        // not 48. The zero case keeps count - 1 from wrapping around.
        const std::size_t end =
            accessor.count == 0 ? begin : begin + (accessor.count - 1) * static_cast<std::size_t>(stride) + elementSize;
        if (end > view.byteOffset + view.byteLength || end > buffer.size()) return bad("reaches past its buffer");
        return Elements{
            buffer.data() + begin, static_cast<std::size_t>(stride), accessor.count, accessor.componentType, components,
            accessor.normalized};
    }

    // Float attributes, or normalised integers as the format allows for colours and UVs.
    template <int N>
    bool Floats(int index, std::vector<glm::vec<N, float>>& out, const std::string& where) {
        const auto elements = Access(index, where);
        if (!elements) return false;
        if (elements->components != N)
            return Fail(where + ": accessor " + std::to_string(index) + " has the wrong type");
        const bool isFloat = elements->componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
        // Plain integers are refused because nothing says how they map to a range; Component
        // always divides by the type's maximum.
        if (!isFloat && !elements->normalized) {
            return Fail(where + ": accessor " + std::to_string(index) + " is neither float nor normalised");
        }
        out.resize(elements->count);
        for (std::size_t i = 0; i < elements->count; ++i) {
            for (int c = 0; c < N; ++c) out[i][c] = Component(elements->At(i, c), elements->componentType);
        }
        return true;
    }

    static float Component(const unsigned char* p, int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return Load<float>(p);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return static_cast<float>(Load<std::uint8_t>(p)) / 255.0f;
            // Signed types have one more negative value than positive: -128 / 127 is about -1.008,
            // so it is clamped to -1.
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                return std::max(static_cast<float>(Load<std::int8_t>(p)) / 127.0f, -1.0f);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return static_cast<float>(Load<std::uint16_t>(p)) / 65535.0f;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                return std::max(static_cast<float>(Load<std::int16_t>(p)) / 32767.0f, -1.0f);
            default: return 0.0f;
        }
    }

    bool Indices(int index, std::vector<std::uint32_t>& out, const std::string& where) {
        const auto elements = Access(index, where);
        if (!elements) return false;
        const int type = elements->componentType;
        // Signed and float types are refused, so the three-way choice below can treat whatever is
        // left as 32-bit unsigned.
        if (elements->components != 1 ||
            (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
            return Fail(where + ": indices must be unsigned integers");
        }
        out.resize(elements->count);
        for (std::size_t i = 0; i < elements->count; ++i) {
            const unsigned char* p = elements->At(i, 0);
            out[i] = type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? Load<std::uint8_t>(p)
                     : type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? Load<std::uint16_t>(p)
                                                                      : Load<std::uint32_t>(p);
        }
        return true;
    }

    // Buffers are little-endian and need not be aligned.
    template <class T>
    static T Load(const unsigned char* p) {
        T value;
        // memcpy works at any address, whereas dereferencing a cast pointer would need p aligned
        // for T.
        std::memcpy(&value, p, sizeof(T));
        return value;
    }

    const tinygltf::Model& _model;
    std::string& _error;
    std::vector<bool> _visited;
};

// Ignores case, so "Model.GLB" counts as binary; every other extension is parsed as JSON text.
bool IsBinary(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".glb";
}

}  // namespace

Result<LoadedModel> LoadGltf(const std::filesystem::path& file) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&SkipImage, nullptr);
    std::string problem, warning;
    bool loaded = false;
    try {
        loaded = IsBinary(file) ? loader.LoadBinaryFromFile(&model, &problem, &warning, file.string())
                                : loader.LoadASCIIFromFile(&model, &problem, &warning, file.string());
    } catch (const std::exception& e) {
        // An exception leaves loaded false, so it ends in the same error return as an ordinary
        // parse failure.
        problem = e.what();
    }
    if (!loaded) return Fail(file.string() + ": " + (problem.empty() ? "cannot read the model" : problem));
    std::string error;
    auto result = Reader(model, error).Read();
    if (!result) return Fail(file.string() + ": " + error);
    return std::move(*result);
}

}  // namespace platform::render
