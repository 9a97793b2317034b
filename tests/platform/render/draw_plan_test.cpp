// Culling the static part by cell must leave out exactly what testing each instance does: the
// same instances in the same batches and order, in the main pass and the shadow pass. A model
// with a far form draws, in both passes, the form its distance from each camera calls for. A
// shadow-only form is cast and never drawn in a view, nor counted as drawn or culled there. What
// stands wholly behind an occluding box is left out of the view, and nothing else is.
#include "platform/render/gl/draw_plan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/geometry/shapes.h"

using namespace platform::geometry;

namespace platform::render::gl {
namespace {

// A town: cubes of a few sizes every 9 m over 600 m square (some on cell edges, some stacked
// high, some casting no shadow, some casting from a shadow-only sphere in their place), a ground
// plane wider than any cell, a tall mast.
Frame Town(MeshId cube, MeshId plane, MeshId sphere) {
    Frame frame;
    frame.size = {640, 360};
    frame.sun.shadowDistance = 80.0f;
    const auto add = [&](MeshId mesh, glm::vec3 at, glm::vec3 scale, bool casts, bool shadowOnly = false) {
        MeshInstance instance;
        instance.mesh = mesh;
        instance.world = glm::scale(glm::translate(glm::mat4(1.0f), at), scale);
        instance.castsShadow = casts;
        instance.isStatic = true;
        instance.shadowOnly = shadowOnly;
        frame.meshes.push_back(instance);
    };
    add(plane, {0.0f, 0.0f, 0.0f}, {600.0f, 1.0f, 600.0f}, false);
    add(cube, {10.0f, 40.0f, 20.0f}, {2.0f, 80.0f, 2.0f}, true);
    int n = 0;
    for (float x = -300.0f; x <= 300.0f; x += 9.0f) {
        for (float z = -300.0f; z <= 300.0f; z += 9.0f, ++n) {
            const float size = 1.0f + static_cast<float>(n % 5);
            const float y = n % 7 == 0 ? 30.0f : size * 0.5f;
            const glm::vec3 at = n % 11 == 0 ? glm::vec3(std::round(x / kCellSize) * kCellSize, y, z) : glm::vec3(x, y, z);
            const bool ownShadow = n % 13 == 0;
            add(cube, at, glm::vec3(size), n % 3 != 0 && !ownShadow);
            if (ownShadow) add(sphere, at, glm::vec3(size), true, true);
        }
    }
    return frame;
}

Camera Looking(glm::vec3 from, float yawDegrees, float pitchDegrees, float far) {
    Camera camera;
    camera.position = from;
    camera.rotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f)) *
                      glm::angleAxis(glm::radians(pitchDegrees), glm::vec3(1.0f, 0.0f, 0.0f));
    camera.farPlane = far;
    return camera;
}

TEST(StaticCells, LeaveOutExactlyWhatEachInstancesOwnTestDoes) {
    ResourceRegistry registry;
    const MeshId cube = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    const MeshId plane = registry.AddMesh(BuildShape(PlaneShape{glm::vec2(1.0f)}));
    const MeshId sphere = registry.AddMesh(BuildShape(SphereShape{}));
    Frame kept = Town(cube, plane, sphere);
    kept.staticVersion = 1;
    kept.staticCount = static_cast<std::uint32_t>(kept.meshes.size());
    Frame moving = kept;  // the same instances, each tested on its own
    moving.staticVersion = 0;
    moving.staticCount = 0;
    for (MeshInstance& instance : moving.meshes) instance.isStatic = false;

    struct View {
        const char* what;
        Camera camera;
    };
    const View views[] = {
        {"street level, north", Looking({0.0f, 1.5f, 0.0f}, 0.0f, 0.0f, 250.0f)},
        {"street level, turned", Looking({37.0f, 1.5f, -80.0f}, 63.0f, 5.0f, 600.0f)},
        {"on a cell edge, south", Looking({kCellSize, 2.0f, kCellSize}, 180.0f, 0.0f, 120.0f)},
        {"from above", Looking({-100.0f, 150.0f, 50.0f}, 30.0f, 80.0f, 400.0f)},
        {"outside the town, looking away", Looking({0.0f, 5.0f, -400.0f}, 180.0f, 0.0f, 300.0f)},
        {"near and short", Looking({150.0f, 1.0f, 150.0f}, -135.0f, -10.0f, 20.0f)},
    };
    FramePlan byCell, eachOnItsOwn;
    for (const View& view : views) {
        kept.cameras = {view.camera};
        moving.cameras = {view.camera};
        PlanFrame(kept, registry, 1024, byCell);
        PlanFrame(moving, registry, 1024, eachOnItsOwn);
        ASSERT_EQ(byCell.cameras.size(), 1u);
        const CameraPlan& a = byCell.cameras[0];
        const CameraPlan& b = eachOnItsOwn.cameras[0];
        EXPECT_EQ(a.opaqueStatic.instances, b.opaqueDynamic.instances) << view.what;
        EXPECT_EQ(a.opaqueStatic.batches, b.opaqueDynamic.batches) << view.what;
        EXPECT_EQ(a.culled, b.culled) << view.what;
        EXPECT_EQ(a.shadowCasters.instances, b.shadowCasters.instances) << view.what;
        EXPECT_EQ(a.shadowCulled, b.shadowCulled) << view.what;
        ASSERT_EQ(a.shadow.has_value(), b.shadow.has_value()) << view.what;
        if (a.shadow) {
            EXPECT_EQ(a.shadow->viewProjection, b.shadow->viewProjection) << view.what;  // the same near plane
        }
    }

    // Cells are squares of the grid: none reaches further than its square and its members' size,
    // except an instance wider than a cell, which stands alone.
    ASSERT_GT(byCell.staticCells.cells.size(), 100u);
    for (const StaticCell& cell : byCell.staticCells.cells) {
        if (cell.count == 1) continue;
        EXPECT_LE(cell.high.x - cell.low.x, kCellSize * 2.0f);
        EXPECT_LE(cell.high.z - cell.low.z, kCellSize * 2.0f);
    }
}

// Meshes of the instances a list draws, in order.
std::vector<std::uint32_t> MeshesOf(const InstanceBatches& list) {
    std::vector<std::uint32_t> out;
    for (const Batch& b : list.batches) out.insert(out.end(), b.count, b.mesh.value);
    return out;
}

TEST(LevelOfDetail, EachCameraDrawsTheFormItsDistanceCallsForInBothPasses) {
    ResourceRegistry registry;
    const MeshId full = registry.AddMesh(BuildShape(SphereShape{}));
    const MeshId light = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    const MeshId ground = registry.AddMesh(BuildShape(PlaneShape{glm::vec2(1.0f)}));
    constexpr float kSwitch = 30.0f;
    // A car at the origin (its far form in the same place, from the same centre), an object
    // without a far form beside it, and the ground under both.
    const auto frameOf = [&](bool isStatic, std::vector<Camera> cameras) {
        Frame frame;
        frame.size = {640, 360};
        frame.cameras = std::move(cameras);
        const auto add = [&](MeshId mesh, glm::vec3 at, float from, float to) {
            MeshInstance instance;
            instance.mesh = mesh;
            instance.world = glm::translate(glm::mat4(1.0f), at);
            instance.isStatic = isStatic;
            instance.lodCentre = glm::vec3(0.0f, 0.5f, 0.0f);  // the car's origin, not the part's
            instance.lodFrom = from;
            instance.lodTo = to;
            frame.meshes.push_back(instance);
        };
        add(full, {0.0f, 1.0f, 0.0f}, 0.0f, kSwitch);
        add(light, {0.0f, 1.0f, 0.0f}, kSwitch, INFINITY);
        add(full, {3.0f, 1.0f, 0.0f}, 0.0f, INFINITY);
        frame.meshes.push_back(MeshInstance{ground, glm::scale(glm::mat4(1.0f), glm::vec3(50.0f, 1.0f, 50.0f)), {}, false, isStatic});
        if (isStatic) {
            frame.staticVersion = 1;
            frame.staticCount = static_cast<std::uint32_t>(frame.meshes.size());
        }
        return frame;
    };
    // From behind the car, looking at it: the distance is to the car's centre (0, 0.5, 0).
    const auto from = [](float distance) { return Looking({0.0f, 0.5f, -distance}, 0.0f, 0.0f, 500.0f); };
    struct Case {
        const char* what;
        float distance;
        MeshId car;
    };
    const Case cases[] = {
        {"chase distance", 6.0f, full},
        {"just inside the switch", kSwitch - 0.01f, full},
        {"at the switch", kSwitch, light},
        {"far", 200.0f, light},
    };
    for (const bool isStatic : {true, false}) {
        FramePlan plan;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (isStatic ? ", static" : ", moving"));
            PlanFrame(frameOf(isStatic, {from(c.distance)}), registry, 1024, plan);
            ASSERT_EQ(plan.cameras.size(), 1u);
            const CameraPlan& camera = plan.cameras[0];
            const std::vector<std::uint32_t> drawn = MeshesOf(isStatic ? camera.opaqueStatic : camera.opaqueDynamic);
            const std::vector<std::uint32_t> expected = c.car == full
                ? std::vector<std::uint32_t>{full.value, full.value, ground.value}
                : std::vector<std::uint32_t>{full.value, light.value, ground.value};
            EXPECT_EQ(drawn, expected);
            // The ground casts no shadow; shadows reach 40 m from the camera, so a far car casts none.
            if (c.distance < 40.0f) {
                ASSERT_TRUE(camera.shadow);
                EXPECT_EQ(MeshesOf(camera.shadowCasters), std::vector<std::uint32_t>(expected.begin(), expected.end() - 1));
            }
        }
        // Two cameras in one frame: each draws its own form.
        PlanFrame(frameOf(isStatic, {from(6.0f), from(100.0f)}), registry, 1024, plan);
        ASSERT_EQ(plan.cameras.size(), 2u);
        const auto car = [&](const CameraPlan& camera) {
            const std::vector<std::uint32_t> drawn = MeshesOf(isStatic ? camera.opaqueStatic : camera.opaqueDynamic);
            return std::count(drawn.begin(), drawn.end(), light.value);
        };
        EXPECT_EQ(car(plan.cameras[0]), 0);
        EXPECT_EQ(car(plan.cameras[1]), 1);
    }
}

TEST(ShadowForms, AShadowOnlyFormIsCastAndNeverDrawnInAView) {
    ResourceRegistry registry;
    const MeshId full = registry.AddMesh(BuildShape(SphereShape{}));
    const MeshId light = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    const MeshId shadow = registry.AddMesh(BuildShape(ConeShape{}));
    const MeshId ground = registry.AddMesh(BuildShape(PlaneShape{glm::vec2(1.0f)}));
    const MeshId wall = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    constexpr float kSwitch = 30.0f;
    // A car at the origin drawn in full (with a far form past kSwitch, if asked) and casting from
    // its shadow form alone; a see-through part of the shadow form, which casts nothing; the ground;
    // between the car and the cameras behind it, a shadow-only wall marked as occluding, which
    // must hide nothing.
    const auto frameOf = [&](bool isStatic, bool far, const Camera& camera) {
        Frame frame;
        frame.size = {640, 360};
        frame.cameras = {camera};
        const auto add = [&](MeshId mesh, float from, float to, bool shadowOnly, Blend blend = Blend::Opaque) {
            MeshInstance instance;
            instance.mesh = mesh;
            instance.world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
            instance.isStatic = isStatic;
            instance.castsShadow = shadowOnly;
            instance.shadowOnly = shadowOnly;
            instance.material.blend = blend;
            instance.lodFrom = from;
            instance.lodTo = to;
            frame.meshes.push_back(instance);
        };
        add(full, 0.0f, far ? kSwitch : INFINITY, false);
        if (far) add(light, kSwitch, INFINITY, false);
        add(shadow, 0.0f, INFINITY, true);
        add(light, 0.0f, INFINITY, true, Blend::Alpha);
        MeshInstance screen{wall, glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 5.0f, -3.0f}), {20.0f, 10.0f, 3.0f}),
                            {}, true, isStatic};
        screen.shadowOnly = true;
        screen.occludes = true;
        frame.meshes.push_back(screen);
        frame.meshes.push_back(MeshInstance{ground, glm::scale(glm::mat4(1.0f), glm::vec3(50.0f, 1.0f, 50.0f)), {}, false, isStatic});
        if (isStatic) {
            frame.staticVersion = 1;
            frame.staticCount = static_cast<std::uint32_t>(frame.meshes.size());
        }
        return frame;
    };
    struct Case {
        const char* what;
        Camera camera;
        int drawn;  // the car's form and the ground, or the ground alone
    };
    const Case cases[] = {
        {"chase distance", Looking({0.0f, 0.5f, -6.0f}, 0.0f, 0.0f, 500.0f), 2},
        {"past the far distance, inside the shadows'", Looking({0.0f, 0.5f, -35.0f}, 0.0f, 0.0f, 500.0f), 2},
        {"turned away, its shadow still in reach", Looking({0.0f, 0.5f, -6.0f}, 90.0f, 0.0f, 500.0f), 1},
    };
    for (const bool isStatic : {true, false}) {
        for (const bool far : {false, true}) {
            FramePlan plan;
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (isStatic ? ", static" : ", moving") + (far ? ", far form" : ""));
                PlanFrame(frameOf(isStatic, far, c.camera), registry, 1024, plan);
                ASSERT_EQ(plan.cameras.size(), 1u);
                const CameraPlan& camera = plan.cameras[0];
                std::vector<std::uint32_t> drawn = MeshesOf(camera.opaqueStatic);
                for (const std::uint32_t m : MeshesOf(camera.opaqueDynamic)) drawn.push_back(m);
                EXPECT_EQ(std::count(drawn.begin(), drawn.end(), shadow.value), 0);
                EXPECT_TRUE(camera.transparent.empty()) << "the see-through shadow part is not drawn";
                ASSERT_TRUE(camera.shadow);
                EXPECT_EQ(MeshesOf(camera.shadowCasters), (std::vector<std::uint32_t>{shadow.value, wall.value}));
                // The view's counts: the car's form and the ground, drawn or culled; the other
                // form out of its distances is culled.
                Stats stats;
                CountObjects(plan, stats);
                const int forms = far ? 2 : 1;
                EXPECT_EQ(stats.drawn + stats.culled, forms + 1);
                EXPECT_EQ(stats.drawn, c.drawn);
                EXPECT_EQ(stats.shadowDrawn, 2);
                EXPECT_EQ(stats.occluded, 0);
            }
        }
    }
}

// A building 20 m wide, 10 m high and 10 m deep whose front is 25 m ahead of a camera at eye
// height looking down +z, and a probe ball (0.5 m) somewhere.
struct OcclusionCase {
    const char* what;
    glm::vec3 probe;
    bool hidden;
};

TEST(Occlusion, HidesOnlyWhatStandsWhollyBehindABox) {
    ResourceRegistry registry;
    const MeshId box = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    const MeshId ball = registry.AddMesh(BuildShape(SphereShape{}));
    struct Setup {
        glm::vec3 size{20.0f, 10.0f, 10.0f};
        glm::mat4 turn{1.0f};
        bool occludes = true;
        bool occlusion = true;
        float eyeZ = 0.0f;
    };
    // The probe's three forms (static, moving, see-through), then the building.
    const auto frameOf = [&](const Setup& setup, glm::vec3 probe) {
        Frame frame;
        frame.size = {640, 360};
        frame.occlusion = setup.occlusion;
        frame.cameras = {Looking({0.0f, 1.5f, setup.eyeZ}, 0.0f, 0.0f, 500.0f)};
        for (int form = 0; form < 3; ++form) {
            MeshInstance instance{ball, glm::translate(glm::mat4(1.0f), probe), {}, true, form == 0};
            if (form == 2) instance.material.blend = Blend::Alpha;
            frame.meshes.push_back(instance);
        }
        MeshInstance building{box, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 30.0f)) * setup.turn *
                                       glm::scale(glm::mat4(1.0f), setup.size),
                              {}, true, true};
        building.occludes = setup.occludes;
        frame.meshes.insert(frame.meshes.begin(), building);
        frame.staticVersion = 1;
        frame.staticCount = 2;  // the building and the static probe
        return frame;
    };
    // Probes seen from the eye, for the building as it stands.
    const OcclusionCase cases[] = {
        {"straight behind", {0.0f, 1.0f, 45.0f}, true},
        {"against the back wall", {0.0f, 1.0f, 35.51f}, true},
        {"behind, below the roof's edge as seen", {0.0f, 14.0f, 45.0f}, true},
        {"behind, above it", {0.0f, 25.0f, 45.0f}, false},
        {"behind, inside the side edge as seen", {16.0f, 1.0f, 45.0f}, true},
        {"behind, across the side edge", {18.0f, 1.0f, 45.0f}, false},
        {"behind, across the other side's edge", {-18.0f, 1.0f, 45.0f}, false},
        {"against the front wall", {0.0f, 1.0f, 24.49f}, false},
        {"in front", {0.0f, 1.0f, 20.0f}, false},
    };
    const auto check = [&](const Setup& setup, const OcclusionCase& c) {
        SCOPED_TRACE(c.what);
        FramePlan plan;
        PlanFrame(frameOf(setup, c.probe), registry, 1024, plan);
        ASSERT_EQ(plan.cameras.size(), 1u);
        const CameraPlan& camera = plan.cameras[0];
        // The building always shows; each form of the probe shows unless it is hidden.
        const std::vector<std::uint32_t> building{box.value}, both{box.value, ball.value};
        EXPECT_EQ(MeshesOf(camera.opaqueStatic), c.hidden ? building : both);
        EXPECT_EQ(camera.opaqueDynamic.instances.size(), c.hidden ? 0u : 1u);
        EXPECT_EQ(camera.transparent.size(), c.hidden ? 0u : 1u);
        EXPECT_EQ(camera.occluded, c.hidden ? 3u : 0u);
        EXPECT_EQ(camera.shadowCasters.instances.size(), 3u) << "a hidden thing may still shadow the view";
    };
    for (const OcclusionCase& c : cases) check({}, c);

    // The same probe straight behind, with a building that cannot hide it.
    const OcclusionCase behind = cases[0];
    const OcclusionCase shows{behind.what, behind.probe, false};
    struct Variant {
        const char* what;
        Setup setup;
        OcclusionCase expected;
    };
    const Variant variants[] = {
        {"a box that does not occlude", {.occludes = false}, shows},
        {"occlusion switched off", {.occlusion = false}, shows},
        {"a wall thinner than an occluder", {.size = {20.0f, 10.0f, kMinOccluderSide * 0.9f}}, shows},
        {"the eye just off the wall, where the near plane cuts it", {.eyeZ = 24.8f}, shows},
        {"the eye a step back from the wall", {.eyeZ = 23.5f}, behind},
        {"a building turned 30 degrees", {.turn = glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), glm::vec3(0, 1, 0))}, behind},
        {"a building mirrored", {.turn = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f))}, behind},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        check(v.setup, v.expected);
    }
}

// In a town of occluding blocks, the cells leave out exactly what testing each static instance
// against the view and the occluders does, and a whole cell out of sight counts its members.
TEST(Occlusion, CellsHideExactlyWhatTheirMembersOwnTestsDo) {
    ResourceRegistry registry;
    const MeshId cube = registry.AddMesh(BuildShape(BoxShape{glm::vec3(1.0f)}));
    const MeshId plane = registry.AddMesh(BuildShape(PlaneShape{glm::vec2(1.0f)}));
    const MeshId sphere = registry.AddMesh(BuildShape(SphereShape{}));
    Frame frame = Town(cube, plane, sphere);
    // Blocks along the streets: every third row is a line of long, tall buildings.
    for (float z = -270.0f; z <= 270.0f; z += 27.0f) {
        for (float x = -280.0f; x <= 280.0f; x += 40.0f) {
            MeshInstance building{cube, glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 8.0f, z)), glm::vec3(30.0f, 16.0f, 6.0f)),
                                  {}, true, true};
            building.occludes = true;
            frame.meshes.push_back(building);
        }
    }
    frame.staticVersion = 1;
    frame.staticCount = static_cast<std::uint32_t>(frame.meshes.size());
    const Camera views[] = {
        Looking({0.0f, 1.5f, 13.0f}, 0.0f, 0.0f, 600.0f),
        Looking({37.0f, 1.5f, -95.0f}, 63.0f, 5.0f, 600.0f),
        Looking({-100.0f, 40.0f, 50.0f}, 30.0f, 20.0f, 400.0f),
    };
    FramePlan plan;
    std::uint32_t hiddenSomewhere = 0;
    for (const Camera& view : views) {
        frame.cameras = {view};
        PlanFrame(frame, registry, 1024, plan);
        const CameraPlan& camera = plan.cameras[0];
        const Frustum planes = FrustumPlanes(camera.projection * camera.view);
        std::vector<std::uint32_t> expected;
        std::uint32_t hidden = 0;
        for (const std::uint32_t i : plan.staticOpaque.instances) {
            const glm::vec4& b = plan.bounds[i];
            if (frame.meshes[i].shadowOnly || !InView(planes, b)) continue;
            if (Hidden(camera.occluders, b)) ++hidden;
            else expected.push_back(i);
        }
        EXPECT_EQ(camera.opaqueStatic.instances, expected);
        EXPECT_EQ(camera.occluded, hidden);
        hiddenSomewhere += hidden;
    }
    EXPECT_GT(hiddenSomewhere, 100u) << "the town hides things";
}

}  // namespace
}  // namespace platform::render::gl
