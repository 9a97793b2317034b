/*
 * Turns a frame's meshes, projectors, particles, cameras and UI into a plan of what to draw,
 * without issuing a draw itself. PlanFrame drives it: it splits instances into static and moving
 * lists, batches them, groups the static ones into cells and gathers the boxes that can hide
 * things. Then, for each usable camera, it fits the shadow box, picks occluders, culls, sorts what
 * must be drawn back to front and lists the post steps. The static results live on in the
 * FramePlan while the frame's non-zero staticVersion stays the same, so the same plan has to be
 * passed in again. Cells and mark bits refer to places in plan.staticOpaque.instances, not to mesh
 * indices, so they hold only for the list they were built from.
 */
#include "platform/render/gl/draw_plan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace platform::render::gl {

namespace {

constexpr int kMaxBloomLevels = 5;
constexpr int kMinBloomLevelSide = 4;

// Sorts `indices` so that instances with the same mesh (and texture, if asked) sit together,
// keeping list order inside a group, and cuts them into batches.
void MakeBatches(const Frame& frame, const ResourceRegistry& resources, bool byTexture, InstanceBatches& out) {
    // The mesh id fills the high 32 bits and the texture id the low 32, so one integer comparison
    // orders by mesh first and by texture within a mesh.
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(out.instances.size());
    for (const std::uint32_t i : out.instances) {
        const Material& m = frame.meshes[i].material;
        // A texture the registry does not find counts as id 0, so such instances share a batch
        // instead of being split by ids that lead nowhere.
        const std::uint32_t texture = byTexture && resources.Texture(m.texture) != nullptr ? m.texture.value : 0;
        keyed.push_back({(std::uint64_t{frame.meshes[i].mesh.value} << 32) | texture, i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

    out.batches.clear();
    for (std::size_t n = 0; n < keyed.size(); ++n) {
        // Writing over the list being sorted is fine here, because `keyed` already holds a copy of
        // each index. Sorted keys A A B give the batches {first 0, count 2} and {first 2, count
        // 1}.
        out.instances[n] = keyed[n].index;
        const MeshId mesh{static_cast<std::uint32_t>(keyed[n].key >> 32)};
        const TextureId texture{static_cast<std::uint32_t>(keyed[n].key & 0xffffffffu)};
        if (!out.batches.empty() && out.batches.back().mesh == mesh && out.batches.back().texture == texture) {
            ++out.batches.back().count;
        } else {
            out.batches.push_back(Batch{mesh, texture, static_cast<std::uint32_t>(n), 1});
        }
    }
}

glm::ivec4 PixelViewport(const Rect& rect, glm::ivec2 size) {
    const auto edge = [](float fraction, int pixels) {
        return std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(pixels))), 0, pixels);
    };
    const int x0 = edge(rect.x, size.x), x1 = edge(rect.x + rect.width, size.x);
    const int y0 = edge(rect.y, size.y), y1 = edge(rect.y + rect.height, size.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

// A direction too short to normalize becomes straight down, which avoids a division by zero and
// gives the shadow fit a unit vector in that case too.
glm::vec3 SunDirection(const Sun& sun) {
    const float length = glm::length(sun.direction);
    return length > 1e-6f ? sun.direction / length : glm::vec3(0.0f, -1.0f, 0.0f);
}

// Keeps the instances of `from` that `keep` accepts, in order, cut into batches like `from`.
template <class Keep>
void Filter(const InstanceBatches& from, InstanceBatches& out, Keep&& keep) {
    // Appends to `out` without clearing it: FitShadow relies on this to gather two lists into one,
    // and other callers must empty `out` first. A batch that loses all its instances is dropped,
    // so no batch has a count of 0.
    for (const Batch& b : from.batches) {
        const auto first = static_cast<std::uint32_t>(out.instances.size());
        for (std::uint32_t k = b.first; k < b.first + b.count; ++k)
            if (keep(from.instances[k])) out.instances.push_back(from.instances[k]);
        const auto count = static_cast<std::uint32_t>(out.instances.size()) - first;
        if (count > 0) out.batches.push_back(Batch{b.mesh, b.texture, first, count});
    }
}

// A cell is left out only when it lies this far (metres) beyond a plane, so that rounding can
// never leave out an instance its own test would keep.
constexpr float kCellMargin = 0.05f;

// Sets the bit in `marks` of every place in plan.staticOpaque.instances whose bounding sphere
// `keep` accepts, testing only the members of the cells `touches` accepts: their shadow casters
// if asked, else the members a view draws.
template <class Touches, class Keep>
void MarkStatic(const FramePlan& plan, const glm::vec3& eye, std::vector<std::uint64_t>& marks, bool castersOnly,
                Touches&& touches, Keep&& keep) {
    // One bit per place, and a word to spare: 130 instances take 130 / 64 + 1 = 3 words. Assigning
    // also clears the marks of the previous pass, which used the same vector.
    marks.assign(plan.staticOpaque.instances.size() / 64 + 1, 0);
    const StaticCells& grid = plan.staticCells;
    for (const StaticCell& cell : grid.cells) {
        if (!touches(cell)) continue;
        // BuildCells orders a cell's members as shadow-only, other casters, the rest, so both
        // wanted sets are unbroken ranges. With 2 shadow-only, 5 casters and 9 members, the shadow
        // pass tests members 0 to 4 and a view tests 2 to 8.
        const std::uint32_t end = cell.first + (castersOnly ? cell.casters : cell.count);
        for (std::uint32_t m = cell.first + (castersOnly ? 0 : cell.shadowOnly); m < end; ++m) {
            const std::uint32_t k = grid.members[m];
            // The range test comes before `keep`, because `keep` also counts what it rejects, and
            // an instance outside its distance range must not enter those counts.
            if (cell.ranged && !grid.ranges[m].Holds(eye)) continue;
            // Cells are visited in grid order, not list order. Setting a bit by place instead of
            // appending lets TakeMarked restore the batch order without a sort.
            if (keep(grid.spheres[m])) marks[k / 64] |= std::uint64_t{1} << (k % 64);
        }
    }
}

// The marked instances of `from`, in order, cut into batches like `from`: a pass over the marks'
// words, and a step per instance taken.
void TakeMarked(const InstanceBatches& from, const std::vector<std::uint64_t>& marks, InstanceBatches& out) {
    for (const Batch& b : from.batches) {
        const auto first = static_cast<std::uint32_t>(out.instances.size());
        const std::uint32_t end = b.first + b.count;
        for (std::uint32_t k = b.first; k < end;) {
            const std::uint64_t rest = marks[k / 64] >> (k % 64);
            if (rest == 0) {
                // No marks are left in this word, so go to the start of the next: from k = 70, 70
                // % 64 = 6 and the step is 58, to 128.
                k += 64 - k % 64;
                continue;
            }
            k += static_cast<std::uint32_t>(std::countr_zero(rest));
            // The next mark may belong to a later batch that shares this word, hence the second
            // check against `end`. That batch starts again from its own `first`, so the mark is
            // not lost.
            if (k < end) out.instances.push_back(from.instances[k++]);
        }
        const auto count = static_cast<std::uint32_t>(out.instances.size()) - first;
        if (count > 0) out.batches.push_back(Batch{b.mesh, b.texture, first, count});
    }
}

// Whether any of the box lies inside every plane (or within the margin of one).
bool BoxTouches(const Frustum& planes, const StaticCell& cell) {
    for (const glm::vec4& p : planes) {
        // Only the corner farthest along the normal needs testing: if even that one is outside the
        // plane, the whole box is. The answer errs towards true, since a box near a corner of the
        // frustum can pass each plane separately and still be out of view.
        const glm::vec3 n(p);
        const glm::vec3 farthest(n.x >= 0.0f ? cell.high.x : cell.low.x, n.y >= 0.0f ? cell.high.y : cell.low.y,
                                 n.z >= 0.0f ? cell.high.z : cell.low.z);
        if (glm::dot(n, farthest) + p.w < -kCellMargin) return false;
    }
    return true;
}

// Groups the static opaque instances into cells (see StaticCell).
void BuildCells(const Frame& frame, FramePlan& plan) {
    StaticCells& grid = plan.staticCells;
    grid.cells.clear();
    grid.members.clear();
    grid.spheres.clear();
    grid.ranges.clear();
    grid.shadowOnly = 0;
    const std::vector<std::uint32_t>& instances = plan.staticOpaque.instances;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;  // cell key, place
    keyed.reserve(instances.size());
    // Grid keys use 62 bits: clamping to ±1e9 and adding 2^30 leaves each coordinate between about
    // 7.4e7 and 2.07e9, which is positive and below 2^31. Bit 63 is therefore free to mark cells
    // of one instance, and the two kinds of key cannot collide.
    constexpr std::uint64_t kOwnCell = std::uint64_t{1} << 63;
    constexpr std::int64_t kBias = std::int64_t{1} << 30;  // grid coordinates kept inside 31 bits
    const auto column = [](float v) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(std::clamp(v / kCellSize, -1e9f, 1e9f))) +
                                          kBias);
    };
    for (std::uint32_t k = 0; k < instances.size(); ++k) {
        const glm::vec4& b = plan.bounds[instances[k]];
        // An instance with a radius over half a cell gets a cell to itself, so that it does not
        // swell the box of its neighbours' cell and spoil their culling. The negated comparison
        // also catches a NaN radius, and the finite checks keep NaN away from the conversion to an
        // integer.
        if (!(b.w <= kCellSize * 0.5f) || !std::isfinite(b.x) || !std::isfinite(b.z)) {
            keyed.emplace_back(kOwnCell | k, k);
        } else {
            keyed.emplace_back(column(b.x) << 31 | column(b.z), k);
        }
    }
    // Pairs compare by key and then by place, so the members of a cell start out in list order and
    // the stable sort by rank below keeps that order within each rank.
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t n = 0; n < keyed.size(); ++n) {
        const std::uint32_t k = keyed[n].second;
        const glm::vec4& b = plan.bounds[instances[k]];
        const glm::vec3 low = glm::vec3(b) - b.w, high = glm::vec3(b) + b.w;
        if (n == 0 || keyed[n].first != keyed[n - 1].first) {
            grid.cells.push_back(StaticCell{low, high, static_cast<std::uint32_t>(n)});
        }
        StaticCell& cell = grid.cells.back();
        const MeshInstance& instance = frame.meshes[instances[k]];
        // The cell's box is the union of its members' spheres, not the grid square: members are
        // assigned by centre in x and z alone, so they may stick out over the square's sides and
        // stand at any height.
        cell.low = glm::min(cell.low, low);
        cell.high = glm::max(cell.high, high);
        ++cell.count;
        if (instance.castsShadow) ++cell.casters;
        if (instance.shadowOnly) ++cell.shadowOnly;
        // `ranged` stays false when each member is shown from distance 0 to infinity, which lets
        // MarkStatic skip the distance test for the entire cell.
        if (instance.lodFrom > 0.0f || std::isfinite(instance.lodTo)) cell.ranged = true;
        grid.members.push_back(k);
    }
    // Shadow-only, other casters, the rest (PlanStatic keeps only shadow-only instances that cast).
    const auto rank = [&](std::uint32_t k) {
        const MeshInstance& instance = frame.meshes[instances[k]];
        return instance.shadowOnly ? 0 : instance.castsShadow ? 1 : 2;
    };
    for (const StaticCell& cell : grid.cells) {
        const auto begin = grid.members.begin() + cell.first;
        std::stable_sort(begin, begin + cell.count, [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
        // This total lets PlanFrame leave shadow-only instances out of its culled count, as a view
        // would never have drawn them.
        grid.shadowOnly += cell.shadowOnly;
    }
    // Filled only after the members have their final order, so that one index m reads the member,
    // its sphere and its range. Sorting the members later would break that match.
    for (const std::uint32_t k : grid.members) {
        grid.spheres.push_back(plan.bounds[instances[k]]);
        grid.ranges.push_back(LodRange::Of(frame.meshes[instances[k]]));
    }
}

// An orthographic box around the sphere that holds the camera's view out to the shadow
// distance. A sphere keeps the box the same size however the camera turns, and snapping its
// centre to whole texels keeps shadow edges from crawling as the camera moves.
std::optional<ShadowView> FitShadow(const Frame& frame, const FramePlan& plan, const Camera& camera, float aspect,
                                    int mapSize, std::vector<std::uint64_t>& marks, CameraPlan& out) {
    // Casters and their count are cleared before the first return, because the CameraPlan is
    // reused and would otherwise show those of an earlier frame.
    InstanceBatches& casters = out.shadowCasters;
    casters.instances.clear();
    casters.batches.clear();
    out.shadowCulled = 0;
    const glm::vec3& dir = plan.sunDirection;
    const Sun& sun = frame.sun;
    const float n = camera.nearPlane;
    const float d = std::min(camera.farPlane, sun.shadowDistance);
    // `d <= n` has to be ruled out here, as the sphere's centre is found by dividing by d - n.
    if (!sun.shadows || sun.shadowStrength <= 0.0f || d <= n || mapSize <= 0) return std::nullopt;

    // Smallest sphere through the near and far corners of the view slice, centred on its axis.
    const float tanHalf = std::tan(glm::radians(camera.verticalFovDegrees) * 0.5f);
    // The squared distance of a view corner from the axis at depth 1. With a 90 degree field of
    // view and aspect 1 the corner is at (1, 1), so spread is 2; at depth z the squared distance
    // is z * z * spread.
    const float spread = tanHalf * tanHalf * (1.0f + aspect * aspect);
    const float nearCorner2 = n * n * spread;
    const float farCorner2 = d * d * spread;
    // The depth on the axis that is equally far from the near and far corners, clamped to the
    // slice. With spread 2, n = 1 and d = 3, the formula gives (9 + 18 - 1 - 2) / 4 = 6, which
    // clamps to 3. The far corners then set the radius, sqrt(18) or about 4.24.
    const float zc = std::clamp((d * d + farCorner2 - n * n - nearCorner2) / (2.0f * (d - n)), n, d);
    const float radius =
        std::max(std::sqrt((d - zc) * (d - zc) + farCorner2), std::sqrt((zc - n) * (zc - n) + nearCorner2));
    const glm::vec3 forward = glm::normalize(camera.rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 center = camera.position + forward * zc;

    // With the sun almost vertical, the y axis would be nearly parallel to the view direction and
    // lookAt could not form a sideways axis from them, so z serves as up instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // Looking from the origin makes this a pure rotation that depends on the sun alone. The texel
    // grid the centre snaps to therefore stays fixed in the world while the camera moves.
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    glm::vec3 lc = glm::vec3(lightView * glm::vec4(center, 1.0f));
    const float texel = 2.0f * radius / static_cast<float>(mapSize);
    // For example, a radius of 32 and a map of 2048 give a texel of 0.03125, and lc.x = 10.04
    // becomes 321 * 0.03125 = 10.03125.
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;

    // Casters in the box's columns, however far towards the sun they stand.
    float zNear = lc.z - radius;
    const float zFar = lc.z + radius;
    const auto inColumns = [&](const glm::vec4& bounds) {
        const glm::vec3 p = glm::vec3(lightView * glm::vec4(glm::vec3(bounds), 1.0f));
        const float reach = radius + bounds.w;
        // Rejects a caster whose sphere misses the box sideways or lies wholly beyond its far
        // side, where its shadow falls away from the view. Nothing is rejected for being too close
        // to the sun, since from there it can still throw a shadow into the box.
        if (std::abs(p.x - lc.x) > reach || std::abs(p.y - lc.y) > reach || p.z - bounds.w > zFar) {
            ++out.shadowCulled;
            return false;
        }
        // Each accepted caster may pull the near side towards the sun, so the projection can be
        // built only after all static and moving casters have been tested.
        zNear = std::min(zNear, p.z - bounds.w);
        return true;
    };
    const auto casts = [&](std::uint32_t i) {
        const MeshInstance& instance = frame.meshes[i];
        return instance.castsShadow && LodRange::Of(instance).Holds(camera.position) && inColumns(plan.bounds[i]);
    };
    // A cell whose box lies outside the columns, or beyond the box, holds no caster.
    const glm::mat3 turn(lightView);
    const auto cellCasts = [&](const StaticCell& cell) {
        const glm::vec3 p = turn * ((cell.low + cell.high) * 0.5f);
        const glm::vec3 half = (cell.high - cell.low) * 0.5f;
        // Half the size of the cell's box along each light axis: the absolute columns of the
        // rotation, weighted by the half extents, enclose the turned box without transforming its
        // eight corners.
        const glm::vec3 e = glm::abs(turn[0]) * half.x + glm::abs(turn[1]) * half.y + glm::abs(turn[2]) * half.z;
        if (std::abs(p.x - lc.x) > radius + e.x + kCellMargin || std::abs(p.y - lc.y) > radius + e.y + kCellMargin ||
            p.z - e.z > zFar + kCellMargin) {
            out.shadowCulled += cell.casters;
            return false;
        }
        return true;
    };
    MarkStatic(plan, camera.position, marks, true, cellCasts, inColumns);
    // The three lists (static, moving, moving shadow-only) are in mesh order already; merged,
    // each mesh's casters are one batch.
    TakeMarked(plan.staticOpaque, marks, casters);
    const std::size_t staticCasters = casters.instances.size();
    // The batches TakeMarked has just made are split by texture. Casters are grouped by mesh
    // alone, so these are thrown away and new ones are cut after the merge.
    casters.batches.clear();
    InstanceBatches dynamic;
    Filter(plan.dynamicOpaque, dynamic, casts);
    const std::size_t drawnCasters = dynamic.instances.size();
    Filter(plan.dynamicShadowOnly, dynamic, casts);
    if (casters.instances.empty() && dynamic.instances.empty()) return std::nullopt;
    casters.instances.insert(casters.instances.end(), dynamic.instances.begin(), dynamic.instances.end());
    const auto byMesh = [&](std::uint32_t a, std::uint32_t b) { return frame.meshes[a].mesh.value < frame.meshes[b].mesh.value; };
    const auto begin = casters.instances.begin();
    const auto ownRuns = begin + static_cast<std::ptrdiff_t>(staticCasters + drawnCasters);
    // Merges the two moving runs first, then the static run with the result; inplace_merge needs
    // each side sorted by mesh id. Static meshes 1 1 3, moving 2 and moving shadow-only 1 become 1
    // 1 1 2 3, which makes three batches.
    std::inplace_merge(begin + static_cast<std::ptrdiff_t>(staticCasters), ownRuns, casters.instances.end(), byMesh);
    std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(staticCasters), casters.instances.end(), byMesh);
    for (std::uint32_t k = 0; k < casters.instances.size(); ++k) {
        const MeshId m = frame.meshes[casters.instances[k]].mesh;
        if (!casters.batches.empty() && casters.batches.back().mesh == m) ++casters.batches.back().count;
        else casters.batches.push_back(Batch{m, TextureId{}, k, 1});
    }

    const glm::mat4 projection =
        glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, zNear, zFar);
    return ShadowView{projection * lightView, texel, d};
}

// Whether the instance can cast at all: only opaque ones do.
bool Casts(const MeshInstance& instance) { return instance.castsShadow && instance.material.blend == Blend::Opaque; }

// A box is drawn in by this much (metres) before it hides anything, so that what stands on it
// or against it is never hidden by rounding.
constexpr float kOccluderInset = 0.02f;

// The static opaque boxes big enough to hide things (of plan.staticOpaque).
void GatherOccluders(const Frame& frame, const ResourceRegistry& resources, FramePlan& plan) {
    plan.occluders.clear();
    for (const std::uint32_t i : plan.staticOpaque.instances) {
        const MeshInstance& instance = frame.meshes[i];
        if (!instance.occludes || instance.shadowOnly) continue;
        const MeshInfo& mesh = *resources.Mesh(instance.mesh);
        const glm::mat4& world = instance.world;
        // The lengths of the matrix's axes turn the mesh's box into world sizes, so the minimum
        // side is judged on the box as it stands in the world.
        const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                              glm::length(glm::vec3(world[2])));
        const glm::vec3 extent = (mesh.high - mesh.low) * scale;
        // Written as a negated >= so that a NaN extent is skipped too. The determinant test drops
        // flattened matrices, because the face normals below need the inverse.
        if (!(glm::min(extent.x, glm::min(extent.y, extent.z)) >= kMinOccluderSide) ||
            std::abs(glm::determinant(glm::mat3(world))) < 1e-12f) {
            continue;
        }
        // The inset is in metres but is applied in mesh space, hence the division: at a scale of 4
        // it is 0.005 mesh units, which the matrix turns back into 0.02.
        const glm::vec3 inset = kOccluderInset / scale;
        const glm::vec3 low = mesh.low + inset, high = mesh.high - inset;
        Occluder& box = plan.occluders.emplace_back();
        // Bit 0 of c picks high x, bit 1 high y and bit 2 high z, so corner 5 is high x, low y,
        // high z. The edge table in ChooseOccluders depends on this numbering.
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 local((c & 1) != 0 ? high.x : low.x, (c & 2) != 0 ? high.y : low.y, (c & 4) != 0 ? high.z : low.z);
            box.corners[c] = glm::vec3(world * glm::vec4(local, 1.0f));
        }
        const glm::vec3 centre = glm::vec3(world * glm::vec4((low + high) * 0.5f, 1.0f));
        for (int axis = 0; axis < 3; ++axis) {
            // The face's normal: the box's axis in the world, at right angles to the face's edges
            // (a mirrored box turns its axes, so take the side away from the centre).
            const glm::vec3 across = glm::normalize(glm::transpose(glm::inverse(glm::mat3(world)))[axis]);
            for (int side = 0; side < 2; ++side) {
                // Corner 7 lies on all three high faces and corner 0 on all three low ones, so
                // either gives a point on the wanted face. Faces come out as low x, high x, low y,
                // high y, low z, high z, and a face's plane is positive outside the box.
                const glm::vec3 on = box.corners[side != 0 ? 7 : 0];
                const glm::vec3 out = glm::dot(across, on - centre) >= 0.0f ? across : -across;
                box.faces[axis * 2 + side] = glm::vec4(out, -glm::dot(out, on));
            }
        }
        box.sphere = plan.bounds[i];
        box.instance = i;
    }
}

// The static part of the plan: which static instances draw, their batches and bounds.
void PlanStatic(const Frame& frame, const ResourceRegistry& resources, FramePlan& plan) {
    plan.staticOpaque.instances.clear();
    plan.staticTransparent.clear();
    // The static part is the first staticCount meshes, capped at the list's length. Version 0
    // means that nothing is kept between frames, so this range is then empty and PlanFrame gathers
    // static instances itself.
    const std::uint32_t end = frame.staticVersion != 0 ? std::min<std::uint32_t>(frame.staticCount, static_cast<std::uint32_t>(frame.meshes.size())) : 0;
    for (std::uint32_t i = 0; i < end; ++i) {
        const MeshInstance& instance = frame.meshes[i];
        const MeshInfo* mesh = resources.Mesh(instance.mesh);
        if (mesh == nullptr || mesh->indexCount == 0) continue;
        if (instance.shadowOnly && !Casts(instance)) continue;
        // Bounds are written only for instances that go into a list. The entries of skipped ones
        // hold no meaningful value and must not be read.
        plan.bounds[i] = WorldBounds(*mesh, instance.world);
        (instance.material.blend != Blend::Opaque ? plan.staticTransparent : plan.staticOpaque.instances).push_back(i);
    }
    MakeBatches(frame, resources, true, plan.staticOpaque);
    plan.staticVersion = frame.staticVersion;
}

void PlanPost(const Camera& camera, CameraPlan& out) {
    out.post.clear();
    out.bloomLevels.clear();
    out.shaftSize = glm::ivec2(0);
    const glm::ivec2 half{std::max(1, out.target.x / 2), std::max(1, out.target.y / 2)};
    if (camera.bloom.enabled && camera.bloom.strength > 0.0f) {
        // Each level is half the one before, starting at half the target: 1920x1080 gives 960x540,
        // 480x270, 240x135, 120x67 and 60x33. The first level is exempt from the minimum side, so
        // bloom has at least one level even on a tiny target.
        for (glm::ivec2 size = half; static_cast<int>(out.bloomLevels.size()) < kMaxBloomLevels; size /= 2) {
            if (!out.bloomLevels.empty() && std::min(size.x, size.y) < kMinBloomLevelSide) break;
            out.bloomLevels.push_back(size);
        }
        const int levels = static_cast<int>(out.bloomLevels.size());
        out.post.push_back({PostStep::BloomBright, 0});
        for (int level = 1; level < levels; ++level) out.post.push_back({PostStep::BloomDown, level});
        // The way up starts at the second smallest level, since each step writes the level it
        // names: five levels give down steps 1 to 4 and then up steps 3 to 0. With one level
        // neither loop runs.
        for (int level = levels - 2; level >= 0; --level) out.post.push_back({PostStep::BloomUp, level});
    }
    if (camera.lightShafts.enabled && camera.lightShafts.strength > 0.0f) {
        // Blurry by nature: a quarter of the view is plenty.
        out.shaftSize = glm::max(half / 2, glm::ivec2(1));
        out.post.push_back({PostStep::ShaftMask, 0});
        for (int pass = 0; pass < kShaftBlurPasses; ++pass) out.post.push_back({PostStep::ShaftBlur, pass});
    }
    // Composite is added whether or not any effect is on, and comes last because the effects'
    // results have to be ready by then.
    out.post.push_back({PostStep::Composite, 0});
}

bool ProjectorShows(const Projector& p) {
    return p.size.x > 0.0f && p.size.y > 0.0f && p.size.z > 0.0f && p.color.a > 0.0f &&
           std::abs(glm::determinant(p.world)) > 1e-12f;
}

// Whether a thing whose nearest point is `nearest` from the eye lies inside every plane of one
// of the occluders: `inside` tests one plane.
template <class Inside>
bool HiddenBy(const ViewOccluders& occluders, float nearest, Inside&& inside) {
    // The early return relies on the boxes being sorted by `nearest`, as ChooseOccluders leaves
    // them. One box has to cover the thing alone: two that cover it only together do not hide it.
    for (const ViewOccluder& view : occluders.boxes) {
        if (nearest < view.nearest) return false;  // this one and all after it begin beyond the thing
        std::uint32_t p = 0;
        while (p < view.count && inside(view.planes[p])) ++p;
        if (p == view.count) return true;
    }
    return false;
}

}  // namespace

// Keeps the map between 16 and 2048 texels a side, so a request of 0 gives 16 and one of 4096
// gives 2048.
int ShadowMapSize(int requested) { return std::clamp(requested, 16, 2048); }

// After the transpose, m[i] is row i of the matrix, and each clip condition -w <= x, y or z <= w
// becomes a sum or difference of two rows. Dividing by the normal's length makes a plane's value a
// true distance, positive inside, which the sphere and box tests compare with radii and margins.
Frustum FrustumPlanes(const glm::mat4& viewProjection) {
    const glm::mat4 m = glm::transpose(viewProjection);
    Frustum planes{m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
    return planes;
}

bool InView(const Frustum& planes, const glm::vec4& sphere) {
    // A sphere of radius 2 is rejected when its centre is 2.5 outside a plane and kept when it is
    // 1.5 outside. Near the frustum's corners a sphere may be kept though it is out of view, which
    // costs a draw but never loses one.
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w) return false;
    return true;
}

void ChooseOccluders(const FramePlan& plan, const Frame& frame, const Camera& camera, float aspect,
                     const Frustum& planes, ViewOccluders& out) {
    out.boxes.clear();
    out.eye = camera.position;
    // How far from the eye the near plane reaches: a box nearer than that may be cut open by it.
    const float tanHalf = std::tan(glm::radians(camera.verticalFovDegrees) * 0.5f);
    // This is the distance from the eye to a corner of the near plane: a near plane at 0.1 with a
    // 90 degree view and aspect 1 gives 0.1 * sqrt(3), about 0.17.
    const float nearReach = camera.nearPlane * std::sqrt(1.0f + tanHalf * tanHalf * (1.0f + aspect * aspect));
    const glm::vec3& eye = camera.position;
    std::vector<std::pair<float, std::uint32_t>> ranked;  // less the share of the view covered, occluder
    for (std::uint32_t o = 0; o < plan.occluders.size(); ++o) {
        const Occluder& box = plan.occluders[o];
        if (!InView(planes, box.sphere) || !LodRange::Of(frame.meshes[box.instance]).Holds(eye)) continue;
        bool near = true;
        // `near` survives only if the eye is less than nearReach outside every face, or behind it,
        // meaning inside the box or right up against it. Being well clear of a single face is
        // enough to keep the box.
        for (const glm::vec4& f : box.faces) near = near && glm::dot(glm::vec3(f), eye) + f.w < nearReach;
        if (near) continue;
        const glm::vec3 to = glm::vec3(box.sphere) - eye;
        // Squared radius over squared distance, negated so that an ascending sort puts the largest
        // first: radius 1 at distance 2 scores -0.25 and comes before radius 2 at distance 10 with
        // -0.04. The floor avoids dividing by zero with the eye at the centre.
        ranked.emplace_back(-box.sphere.w * box.sphere.w / std::max(glm::dot(to, to), 1e-6f), o);
    }
    const std::size_t kept = std::min(ranked.size(), kMaxViewOccluders);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end());
    // Each edge of the box: its two corners and the two faces that meet there.
    constexpr int kEdges[12][4] = {
        {0, 1, 2, 4}, {2, 3, 3, 4}, {4, 5, 2, 5}, {6, 7, 3, 5},  // along x: faces -y/+y, -z/+z
        {0, 2, 0, 4}, {1, 3, 1, 4}, {4, 6, 0, 5}, {5, 7, 1, 5},  // along y: faces -x/+x, -z/+z
        {0, 4, 0, 2}, {1, 5, 1, 2}, {2, 6, 0, 3}, {3, 7, 1, 3},  // along z: faces -x/+x, -y/+y
    };
    for (std::size_t n = 0; n < kept; ++n) {
        const Occluder& box = plan.occluders[ranked[n].second];
        ViewOccluder& view = out.boxes.emplace_back();
        view.occluder = ranked[n].second;
        // Measured to the bounding sphere, so it is never more than the true distance to the box,
        // and HiddenBy cannot pass over a box too early because of it.
        view.nearest = glm::distance(glm::vec3(box.sphere), eye) - box.sphere.w;
        std::array<bool, 6> facing{};
        for (int f = 0; f < 6; ++f) facing[f] = glm::dot(glm::vec3(box.faces[f]), eye) + box.faces[f].w > 0.0f;
        const glm::vec3 centre(box.sphere);
        for (const auto& edge : kEdges) {
            // An edge is on the outline when exactly one of its two faces looks at the eye. The
            // eye sees at most three faces of a box, which gives up to 6 outline planes and 3 face
            // planes, so `planes` needs room for 9.
            if (facing[edge[2]] == facing[edge[3]]) continue;  // not on the outline
            const glm::vec3 normal = glm::cross(box.corners[edge[0]] - eye, box.corners[edge[1]] - eye);
            const float length = glm::length(normal);
            if (length < 1e-9f) continue;
            glm::vec4 plane(normal / length, -glm::dot(normal / length, eye));
            // Turns the plane so that the box's centre is on its positive side. All of a view's
            // planes are then positive in the region behind the box, and HiddenBy can test them
            // alike.
            if (glm::dot(glm::vec3(plane), centre) + plane.w < 0.0f) plane = -plane;
            view.planes[view.count++] = plane;
        }
        for (int f = 0; f < 6; ++f)
            if (facing[f]) view.planes[view.count++] = -box.faces[f];  // beyond the face, inside the box's side
    }
    std::stable_sort(out.boxes.begin(), out.boxes.end(),
                     [](const ViewOccluder& a, const ViewOccluder& b) { return a.nearest < b.nearest; });
}

bool Hidden(const ViewOccluders& occluders, const glm::vec4& sphere) {
    if (occluders.boxes.empty()) return false;
    const glm::vec3 centre(sphere);
    // The sphere must lie in the hidden region with its whole radius, so one that is partly
    // covered still counts as seen.
    return HiddenBy(occluders, glm::distance(centre, occluders.eye) - sphere.w,
                    [&](const glm::vec4& plane) { return glm::dot(glm::vec3(plane), centre) + plane.w >= sphere.w; });
}

bool Hidden(const ViewOccluders& occluders, const glm::vec3& low, const glm::vec3& high) {
    if (occluders.boxes.empty()) return false;
    const glm::vec3 centre = (low + high) * 0.5f, half = (high - low) * 0.5f;
    return HiddenBy(occluders, glm::distance(centre, occluders.eye) - glm::length(half), [&](const glm::vec4& plane) {
        // The right side is how far the box reaches along the plane's normal from its centre, so
        // passing means that even its nearest corner is inside.
        return glm::dot(glm::vec3(plane), centre) + plane.w >= glm::dot(glm::abs(glm::vec3(plane)), half);
    });
}

LodRange LodRange::Of(const MeshInstance& instance) {
    // Squares both limits so that Holds needs no square root; an infinite lodTo stays infinite.
    return {instance.lodCentre, instance.lodFrom * instance.lodFrom, instance.lodTo * instance.lodTo};
}

bool LodRange::Holds(const glm::vec3& eye) const {
    const glm::vec3 d = eye - centre;
    const float distance2 = glm::dot(d, d);
    // The near limit belongs to the range and the far one does not. Of two levels that meet at 50
    // with the same centre, exactly one is drawn at a distance of 50.
    return distance2 >= from2 && distance2 < to2;
}

std::uint32_t CullStatic(const FramePlan& plan, const Frustum& planes, const glm::vec3& eye,
                         const ViewOccluders& occluders, std::vector<std::uint64_t>& marks,
                         InstanceBatches& out) {
    std::uint32_t hidden = 0;
    const StaticCells& grid = plan.staticCells;
    const auto touches = [&](const StaticCell& cell) {
        if (!BoxTouches(planes, cell)) return false;
        if (!Hidden(occluders, cell.low, cell.high)) return true;
        // Counted as the members' own tests would have.
        for (std::uint32_t m = cell.first + cell.shadowOnly; m < cell.first + cell.count; ++m)
            if ((!cell.ranged || grid.ranges[m].Holds(eye)) && InView(planes, grid.spheres[m])) ++hidden;
        return false;
    };
    const auto keep = [&](const glm::vec4& sphere) {
        // The view test comes first, so that something both out of view and behind an occluder is
        // not counted as hidden.
        if (!InView(planes, sphere)) return false;
        if (!Hidden(occluders, sphere)) return true;
        ++hidden;
        return false;
    };
    MarkStatic(plan, eye, marks, false, touches, keep);
    // Appends to `out`, so the caller has to empty it beforehand, as PlanFrame does.
    TakeMarked(plan.staticOpaque, marks, out);
    return hidden;
}

glm::vec4 WorldBounds(const MeshInfo& mesh, const glm::mat4& world) {
    const glm::vec3 center = glm::vec3(world * glm::vec4(mesh.center, 1.0f));
    // Takes the largest of the three axis scales, so the sphere still encloses a mesh stretched
    // unevenly: radius 2 scaled by (1, 3, 2) becomes 6.
    const float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                  glm::length(glm::vec3(world[2]))});
    return {center, mesh.radius * scale};
}

void PlanFrame(const Frame& frame, const ResourceRegistry& resources, int shadowMapSize, FramePlan& plan) {
    plan.sunDirection = SunDirection(frame.sun);
    // Resizing leaves existing entries alone, which matters when the static part is kept: its
    // bounds are not computed again this frame.
    plan.bounds.resize(frame.meshes.size());
    const std::uint32_t staticEnd = frame.staticVersion != 0 ? std::min<std::uint32_t>(frame.staticCount, static_cast<std::uint32_t>(frame.meshes.size())) : 0;
    // The version is the only thing compared, so whoever changes a static instance must also
    // change staticVersion, or the old lists, cells and occluders stay in use.
    const bool kept = frame.staticVersion != 0 && frame.staticVersion == plan.staticVersion;
    if (!kept) PlanStatic(frame, resources, plan);
    plan.dynamicOpaque.instances.clear();
    plan.dynamicShadowOnly.instances.clear();
    // Starts each frame from a fresh copy of the static list, as the loop below appends this
    // frame's moving instances to it.
    plan.transparent = plan.staticTransparent;
    plan.projectors.clear();
    for (std::uint32_t i = staticEnd; i < frame.meshes.size(); ++i) {
        const MeshInstance& instance = frame.meshes[i];
        const MeshInfo* mesh = resources.Mesh(instance.mesh);
        if (mesh == nullptr || mesh->indexCount == 0 || (instance.shadowOnly && !Casts(instance))) continue;
        plan.bounds[i] = WorldBounds(*mesh, instance.world);
        // With no kept static part, a static shadow-only instance passes on to staticOpaque, where
        // its cell keeps it out of the views and offers it to the shadow pass. It is sure to be
        // opaque, because Casts was checked above.
        if (instance.shadowOnly && !(instance.isStatic && staticEnd == 0)) {
            plan.dynamicShadowOnly.instances.push_back(i);
        } else if (instance.material.blend != Blend::Opaque) {
            plan.transparent.push_back(i);
        } else {
            // Past a kept static part, an instance is drawn as a moving one whatever it says.
            (instance.isStatic && staticEnd == 0 ? plan.staticOpaque : plan.dynamicOpaque).instances.push_back(i);
        }
    }
    // Without a kept static part, every static instance was just gathered above.
    if (staticEnd == 0) MakeBatches(frame, resources, true, plan.staticOpaque);
    // Has to follow the batching of staticOpaque, since cells store places in that list and
    // batching reorders it.
    if (!kept) {
        BuildCells(frame, plan);
        GatherOccluders(frame, resources, plan);
    }
    MakeBatches(frame, resources, true, plan.dynamicOpaque);
    MakeBatches(frame, resources, false, plan.dynamicShadowOnly);
    for (std::uint32_t i = 0; i < frame.projectors.size(); ++i) {
        if (ProjectorShows(frame.projectors[i])) plan.projectors.push_back(i);
    }

    // Cameras in increasing depth, equal depths in list order.
    std::vector<std::uint32_t> order(frame.cameras.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return frame.cameras[a].depth < frame.cameras[b].depth;
    });
    std::size_t used = 0;
    for (const std::uint32_t c : order) {
        const Camera& camera = frame.cameras[c];
        const glm::ivec4 viewport = PixelViewport(camera.viewport, frame.size);
        // Leaves out cameras with no pixels or without 0 < near < far, so the plan can hold fewer
        // cameras than the frame; out.camera gives the index in the frame's list.
        if (viewport.z <= 0 || viewport.w <= 0 || camera.farPlane <= camera.nearPlane || camera.nearPlane <= 0.0f) {
            continue;
        }
        // Camera plans are reused from frame to frame, which saves allocating their lists anew.
        // Each field must therefore be set or cleared below, or it would carry over from whichever
        // camera held this slot before.
        if (plan.cameras.size() <= used) plan.cameras.emplace_back();
        CameraPlan& out = plan.cameras[used++];
        out.camera = c;
        out.viewport = viewport;
        const float scale = std::clamp(frame.renderScale, kMinRenderScale, 1.0f);
        out.target = glm::max(glm::ivec2(glm::round(glm::vec2(viewport.z, viewport.w) * scale)), glm::ivec2(1));
        // Taken from the viewport and not from the scaled target, whose rounding would slightly
        // distort the picture.
        const float aspect = static_cast<float>(viewport.z) / static_cast<float>(viewport.w);
        out.view = ViewMatrix(camera);
        out.projection = ProjectionMatrix(camera, aspect);
        // FitShadow and CullStatic share plan.marks as scratch space. Each fills it and reads it
        // back before returning, so they can run one after the other but not at the same time.
        out.shadow = FitShadow(frame, plan, camera, aspect, shadowMapSize, plan.marks, out);

        const Frustum planes = FrustumPlanes(out.projection * out.view);
        if (frame.occlusion) ChooseOccluders(plan, frame, camera, aspect, planes, out.occluders);
        else out.occluders.boxes.clear();
        const auto visible = [&](std::uint32_t i) {
            if (!LodRange::Of(frame.meshes[i]).Holds(camera.position) || !InView(planes, plan.bounds[i])) return false;
            if (!Hidden(out.occluders, plan.bounds[i])) return true;
            ++out.occluded;
            return false;
        };
        for (InstanceBatches* list : {&out.opaqueStatic, &out.opaqueDynamic}) {
            list->instances.clear();
            list->batches.clear();
        }
        // Assigns `occluded`, while `visible` adds to it, so this must run before the Filter below
        // and before the transparent list is tested.
        out.occluded = CullStatic(plan, planes, camera.position, out.occluders, plan.marks, out.opaqueStatic);
        Filter(plan.dynamicOpaque, out.opaqueDynamic, visible);
        // What could have been drawn less what is drawn, occluded instances included. With 100
        // static of which 10 are shadow-only, 20 moving, and 50 and 15 drawn, that is 100 - 10 +
        // 20 - 50 - 15 = 45.
        out.culled = static_cast<std::uint32_t>(plan.staticOpaque.instances.size() - plan.staticCells.shadowOnly +
                                                plan.dynamicOpaque.instances.size() - out.opaqueStatic.instances.size() -
                                                out.opaqueDynamic.instances.size());

        // Back to front by distance to the bounding centre; ties keep list order.
        std::vector<std::pair<float, std::uint32_t>> byDistance;
        for (const std::uint32_t i : plan.transparent) {
            if (!visible(i)) {
                ++out.culled;
                continue;
            }
            byDistance.emplace_back(glm::distance(glm::vec3(plan.bounds[i]), camera.position), i);
        }
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        out.transparent.clear();
        for (const auto& [distance, i] : byDistance) out.transparent.push_back(i);

        out.particles.resize(0);
        for (std::uint32_t s = 0; s < frame.particles.size(); ++s) {
            const ParticleSystem& system = frame.particles[s];
            if (system.particles.empty()) continue;
            ParticleDraw& draw = out.particles.emplace_back();
            draw.system = s;
            draw.order.resize(system.particles.size());
            std::iota(draw.order.begin(), draw.order.end(), 0u);
            // Additive particles give the same sum in any order, so they keep list order and skip
            // the sort.
            if (system.blend != Blend::Additive) {
                std::vector<float> depth(system.particles.size());
                for (std::size_t p = 0; p < depth.size(); ++p) {
                    // View z grows away from the camera, so sorting it in descending order draws
                    // the farthest particle first. Working it out once per particle spares the
                    // comparison a matrix product.
                    depth[p] = (out.view * glm::vec4(system.particles[p].position, 1.0f)).z;
                }
                std::stable_sort(draw.order.begin(), draw.order.end(),
                                 [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });
            }
        }
        PlanPost(camera, out);
    }
    // Drops the plans left over from a frame that had more usable cameras.
    plan.cameras.resize(used);

    BuildUiGeometry(frame.ui, resources, plan.ui);
}

// Adds to `stats` without resetting it, so the caller supplies the starting values. Casters
// rejected for a shadow count even when the camera ends up with no shadow view.
void CountObjects(const FramePlan& plan, Stats& stats) {
    for (const CameraPlan& camera : plan.cameras) {
        if (camera.shadow) stats.shadowDrawn += static_cast<int>(camera.shadowCasters.instances.size());
        stats.shadowCulled += static_cast<int>(camera.shadowCulled);
        stats.drawn += static_cast<int>(camera.opaqueStatic.instances.size() + camera.opaqueDynamic.instances.size() +
                                        camera.transparent.size());
        stats.culled += static_cast<int>(camera.culled);
        stats.occluded += static_cast<int>(camera.occluded);
    }
}

Stats CountDraws(const FramePlan& plan, const Frame& frame, const ResourceRegistry& resources) {
    Stats stats;
    const auto batches = [&](const InstanceBatches& list) {
        for (const Batch& b : list.batches) {
            ++stats.drawCalls;
            // The mesh is used without a null check because PlanFrame lists only meshes the
            // registry found. The registry passed here must therefore still hold them.
            stats.triangles += std::int64_t{resources.Mesh(b.mesh)->Triangles()} * b.count;
        }
    };
    CountObjects(plan, stats);
    for (const CameraPlan& camera : plan.cameras) {
        if (camera.shadow) batches(camera.shadowCasters);
        batches(camera.opaqueStatic);
        batches(camera.opaqueDynamic);
        // Projectors are not culled per camera: each one counts as one box draw for every camera
        // in the plan.
        stats.drawCalls += static_cast<int>(plan.projectors.size());
        stats.triangles += std::int64_t{kBoxTriangles} * static_cast<std::int64_t>(plan.projectors.size());
        for (const std::uint32_t i : camera.transparent) {
            ++stats.drawCalls;
            stats.triangles += resources.Mesh(frame.meshes[i].mesh)->Triangles();
        }
        for (const ParticleDraw& draw : camera.particles) {
            ++stats.drawCalls;
            stats.triangles += 2 * static_cast<std::int64_t>(draw.order.size());
        }
        stats.drawCalls += static_cast<int>(camera.post.size());  // one full-screen triangle each
        stats.triangles += static_cast<std::int64_t>(camera.post.size());
    }
    for (const UiBatch& batch : plan.ui.batches) {
        ++stats.drawCalls;
        stats.triangles += batch.indexCount / 3;
    }
    return stats;
}

}  // namespace platform::render::gl
