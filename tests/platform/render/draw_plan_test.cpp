// Culling the static part by cell must leave out exactly what testing each instance does: the
// same instances in the same batches and order, in the main pass and the shadow pass.
#include "platform/render/gl/draw_plan.h"

#include <cmath>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/render/shapes.h"

namespace platform::render::gl {
namespace {

// A town: cubes of a few sizes every 9 m over 600 m square (some on cell edges, some stacked
// high, some casting no shadow), a ground plane wider than any cell, a tall mast.
Frame Town(MeshId cube, MeshId plane) {
    Frame frame;
    frame.size = {640, 360};
    frame.sun.shadowDistance = 80.0f;
    const auto add = [&](MeshId mesh, glm::vec3 at, glm::vec3 scale, bool casts) {
        MeshInstance instance;
        instance.mesh = mesh;
        instance.world = glm::scale(glm::translate(glm::mat4(1.0f), at), scale);
        instance.castsShadow = casts;
        instance.isStatic = true;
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
            add(cube, at, glm::vec3(size), n % 3 != 0);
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
    Frame kept = Town(cube, plane);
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

}  // namespace
}  // namespace platform::render::gl
