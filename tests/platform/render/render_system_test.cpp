// The frame the render system builds from the scene: gathered when render components come and
// go, kept up to date as static objects are moved after all, and built headless only on request;
// a renderer's far and shadow forms reach it.
#include <string>

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/components.h"
#include "platform/render/reflection.h"
#include "platform/render/render_system.h"
#include "support/test_support.h"

namespace {

using platform::GameObject;
using platform::MeshRenderer;

// A headless game booted from a temporary asset folder whose one scene holds just a camera at (0,
// 1, -10), so the counts in a test come from the objects it adds. The folder is declared before
// the game and therefore outlives it on destruction.
struct EmptyGame {
    test::TempDir assets;
    std::unique_ptr<test::HeadlessGame> game;

    // The scene files have to be on disk before the game is constructed, since it is handed the
    // folder that holds them. The stats flag is what makes a headless game build its draw list.
    explicit EmptyGame(bool stats) {
        test::WriteFile(assets / "scenes/build.json", R"({"scenes": ["Empty"]})");
        test::WriteFile(assets / "scenes/Empty.json", R"({"objects": [
            {"name": "Camera", "position": [0, 1, -10], "components": [{"type": "Camera"}]}]})");
        game = std::make_unique<test::HeadlessGame>(test::GameSetup{.assets = assets.path(), .stats = stats});
    }
    // The renderer is filled in after it is added, and callers may go on changing it: what counts
    // is its state when the next Frame() runs.
    GameObject& Box(const char* name, bool isStatic, platform::Transform* parent = nullptr) {
        GameObject& o = game->engine().CreateObject(name, parent);
        auto& renderer = o.AddComponent<MeshRenderer>();
        renderer.mesh.desc = platform::geometry::BoxShape{};
        renderer.isStatic = isStatic;
        return o;
    }
    // Runs exactly one frame before reading the stats, so the numbers reflect changes made since
    // the previous call.
    platform::render::Stats Frame() {
        game->RunFrames(1);
        return game->engine().subsystem<platform::RenderSystem>()->lastStats();
    }
};

TEST(RenderSystem, FollowsWhatTheSceneDrawsAndWhereItStands) {
    EmptyGame world(true);
    ASSERT_TRUE(world.game->booted());
    GameObject& block = world.game->engine().CreateObject("Block");
    GameObject& house = world.Box("House", true, &block.transform());
    // Each call advances the game by a frame, and the steps below build on one another, so their
    // order matters. Drawn plus culled equals the number of enabled renderers on active objects.
    const auto expect = [&](int drawn, int culled, const char* what) {
        const platform::render::Stats stats = world.Frame();
        EXPECT_EQ(stats.drawn, drawn) << what;
        EXPECT_EQ(stats.culled, culled) << what;
    };
    expect(1, 0, "a static box in view");
    // The house is flagged static and has already been through a frame, so this checks that its
    // stored placement is refreshed. The camera at z = -10 looks towards +z, which puts -30 behind
    // it.
    house.transform().SetLocalPosition({0, 0, -30});
    expect(0, 1, "moved behind the camera after all");
    // Moving just the parent has to reach the static child: 40 - 30 puts the house at z = 10, 20 m
    // in front of the camera.
    block.transform().SetPosition({0, 0, 40});
    expect(1, 0, "its parent brings it back into view");
    GameObject& car = world.Box("Car", false);
    expect(2, 0, "a moving box joins");
    car.transform().SetPosition({0, 0, -40});
    expect(1, 1, "and moves out of view");
    // Something hidden leaves both counts; it does not turn into a culled item. The 1 that remains
    // is the car.
    house.SetActive(false);
    expect(0, 1, "the house is hidden");
    car.GetComponent<MeshRenderer>()->SetEnabled(false);
    expect(0, 0, "the car's renderer is off");
}

TEST(RenderSystem, AReflectionMirrorsWhatIsUnderItsSourcesInItsPlane) {
    EmptyGame world(true);
    // The source stands high above the view; its image in the plane at 15 m lands in front of the camera.
    GameObject& car = world.game->engine().CreateObject("Car");
    car.transform().SetPosition({0, 30, 0});
    world.Box("Body", false, &car.transform());
    // Stands exactly where the body does but not under the source, so it must get no image. That
    // gives three items: body, box and the body's image.
    world.Box("Elsewhere", true).transform().SetPosition({0, 30, 0});
    GameObject& floor = world.game->engine().CreateObject("Floor");
    floor.transform().SetPosition({0, 15, 0});
    auto& reflection = floor.AddComponent<platform::PlanarReflection>();
    // A mirrored height is twice the plane's height minus the original's: 2 * 15 - 30 = 0, close
    // to the camera's height of 1.
    reflection.sources = {&car};
    const auto expect = [&](int drawn, int culled, const char* what) {
        const platform::render::Stats stats = world.Frame();
        EXPECT_EQ(stats.drawn, drawn) << what;
        EXPECT_EQ(stats.culled, culled) << what;
    };
    expect(1, 2, "the body's image, in view; the body and the box beside it, out of view");
    world.Box("Wheel", false, &car.transform());
    expect(2, 3, "a part added to the source has its image too");
    // The images now land at 2 * 15 - 60 = -30, out of view below, so two parts, two images and
    // the other box are culled.
    car.transform().SetPosition({0, 60, 0});
    expect(0, 5, "the images follow the source");
    car.transform().SetPosition({0, 30, 0});
    // The source now has three parts, which with their three images and the other box make seven
    // items.
    world.Box("Sign", true, &car.transform());
    expect(3, 4, "a static part has its image, placed once");
    // With the plane at 40 the images rise to 2 * 40 - 30 = 50. The static sign's image has to be
    // placed again although the sign itself did not move.
    floor.transform().SetPosition({0, 40, 0});
    expect(0, 7, "a mirror that moves takes its images along, static ones too");
    floor.transform().SetPosition({0, 15, 0});
    expect(3, 4, "and back");
    // The three images drop out of the counts instead of being culled, leaving the four real
    // boxes.
    reflection.SetEnabled(false);
    expect(0, 4, "a reflection switched off shows nothing");
}

TEST(RenderSystem, HeadlessBuildsNoDrawListUnlessAsked) {
    EmptyGame world(false);
    // This box would be in view, so the zeros below mean that nothing was gathered, not that
    // nothing was visible.
    world.Box("House", true);
    const platform::render::Stats stats = world.Frame();
    EXPECT_EQ(stats.drawCalls, 0);
    EXPECT_EQ(stats.drawn, 0);
}

TEST(RenderSystem, ARendererSeenFromPastItsFarDistanceDrawsItsFarMesh) {
    EmptyGame world(true);
    // A sphere with a box as its far form, casting no shadow so that only the view draws it.
    const auto car = [&](const char* name, bool isStatic) -> GameObject& {
        GameObject& o = world.Box(name, isStatic);
        auto& renderer = *o.GetComponent<MeshRenderer>();
        renderer.mesh.desc = platform::geometry::SphereShape{};
        renderer.farMesh.desc = platform::geometry::BoxShape{};
        renderer.farDistance = 25.0f;
        renderer.castShadows = false;
        return o;
    };
    // Triangles of a frame without renderers, subtracted later so that the comparisons cover just
    // the object under test.
    const std::int64_t empty = world.Frame().triangles;
    const std::int64_t sphere = platform::geometry::BuildShape(platform::geometry::SphereShape{}).TriangleCount();
    // Static and moving renderers must both choose their form again as the distance changes, even
    // though a static one is not expected to move.
    for (const bool isStatic : {true, false}) {
        SCOPED_TRACE(isStatic ? "static" : "moving");
        GameObject& o = car("Car", isStatic);
        // The distance is z + 10, so z = 14.9 is 24.9 m and still the sphere, while z = 15 is
        // exactly 25 m and already the box. A box has 6 faces of 2 triangles, hence 12.
        const auto expect = [&](float z, std::int64_t triangles, const char* what) {
            o.transform().SetPosition({0, 1, z});  // the camera stands at (0, 1, -10)
            const platform::render::Stats stats = world.Frame();
            EXPECT_EQ(stats.triangles - empty, triangles) << what;
            EXPECT_EQ(stats.drawn, 1) << what;
        };
        expect(0, sphere, "10 m away");
        expect(14.9f, sphere, "just inside the far distance");
        expect(15.0f, 12, "at it: the box");
        expect(100, 12, "far off");
        expect(5, sphere, "and back");
        // Hidden so that the next pass again finds a single drawn object.
        o.SetActive(false);
    }
}

TEST(RenderSystem, AShadowMeshCastsTheRenderersShadowInPlaceOfItsMesh) {
    EmptyGame world(true);
    const std::int64_t empty = world.Frame().triangles;
    const std::int64_t sphere = platform::geometry::BuildShape(platform::geometry::SphereShape{}).TriangleCount();
    const std::int64_t box = 12;
    struct Case {
        const char* what;
        bool castShadows;
        const char* shadowModel;  // a model path; null: a box; empty: none
        std::int64_t triangles;   // the sphere in view and what casts
        int casters;
    };
    // The triangle total adds the shadow pass to the view. The sphere in view counts once, then
    // comes whatever casts: 12 more for a box, the sphere a second time when it casts for itself,
    // or nothing.
    const Case cases[] = {
        {"a box casts the sphere's shadow", true, nullptr, sphere + box, 1},
        {"without a shadow form the sphere casts", true, "", 2 * sphere, 1},
        {"casting nothing, the shadow form is left out", false, nullptr, sphere, 0},
        {"a shadow form that does not load leaves the sphere casting", true, "models/missing.gltf", 2 * sphere, 1},
    };
    for (const bool isStatic : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (isStatic ? ", static" : ", moving"));
            GameObject& o = world.Box("Car", isStatic);
            auto& renderer = *o.GetComponent<MeshRenderer>();
            renderer.mesh.desc = platform::geometry::SphereShape{};
            renderer.castShadows = c.castShadows;
            // A null path selects the box shape and other strings go in as a model path, so the
            // empty string leaves the renderer without a shadow form.
            if (!c.shadowModel) renderer.shadowMesh.desc = platform::geometry::BoxShape{};
            else renderer.shadowMesh.model = c.shadowModel;
            // The far form draws beyond 25 m and casts nothing of its own.
            renderer.farMesh.desc = platform::geometry::CylinderShape{};
            renderer.farDistance = 25.0f;
            const platform::render::Stats stats = world.Frame();
            EXPECT_EQ(stats.triangles - empty, c.triangles);
            EXPECT_EQ(stats.drawn, 1);
            EXPECT_EQ(stats.shadowDrawn, c.casters);
            o.SetActive(false);
        }
    }
}

}  // namespace
