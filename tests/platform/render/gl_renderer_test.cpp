/*
 * Draws small known scenes through the OpenGL renderer in a hidden window, reads the picture back
 * and compares a few pixels with expected values. Scene builders fill a Frame, a test alters it,
 * Draw renders it, and ToPixel finds where PixelAt should sample; many checks compare two draws
 * that differ in one effect. The parameterised tests run on a desktop core context and on an ES
 * one, with a fresh window, renderer and meshes per test. The rest check the null renderer's ids,
 * counts and culling, and the window's event summary.
 */
#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <gtest/gtest.h>

#include "platform/render/null_renderer.h"
#include "platform/render/png_io.h"
#include "platform/render/reflection.h"
#include "platform/geometry/shapes.h"
#include "platform/render/ui_atlas.h"
#include "platform/window/window.h"

using namespace platform::geometry;

namespace platform {

// Test names and failure messages say which context ran.
static void PrintTo(GlRequest request, std::ostream* out) {
    *out << (request == GlRequest::Es30 ? "OpenGL ES 3.0" : request == GlRequest::Core33 ? "OpenGL 3.3 core" : "any");
}

namespace render {
namespace {

// Window, frames and ToPixel share this size. A picture of another size would put ToPixel's
// results in the wrong place.
constexpr glm::ivec2 kSize{320, 240};

// Picture tests draw offscreen (EGL) when there is no X display. The GL driver stays loaded
// for the rest of the process: Mesa keeps some allocations to the end, and unloading it
// would show them to the leak checker as ours.
void PrepareVideo() {
    // The last argument, 0, keeps a driver already chosen in the environment. The variable must be
    // set before SDL's video subsystem starts, which is when it is read.
    if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // A function static, so the work is done once however many tests call this. A failure is not
    // reported here; it shows when a window is created.
    [[maybe_unused]] static const bool kept =
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
}

// Hidden and without vsync, so that tests neither flash windows nor wait for the display's
// refresh.
WindowOptions TestWindow(GlRequest context) {
    WindowOptions options;
    options.width = kSize.x;
    options.height = kSize.y;
    options.hidden = true;
    options.vsync = false;
    options.context = context;
    return options;
}

// Screenshots land in the test temp dir, to look at when a check fails.
void SaveShot(const Image& image, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "render_gl";
    std::filesystem::create_directories(dir);
    // The picture is a debugging aid, but failing to write it still fails the test. The check is
    // not fatal, so the pixel checks after it run all the same.
    const auto saved = SavePng(image, dir / (name + ".png"));
    EXPECT_TRUE(saved) << saved.error();
}

// Mean colour (0..255) of the 3x3 pixels around `at` (top-left origin).
glm::vec3 PixelAt(const Image& image, glm::ivec2 at) {
    glm::vec3 sum{0.0f};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats border pixels, so the sum has nine samples even in a corner, where
            // pixel (0,0) itself counts four times. The image must not be empty, as the clamp
            // range would then be inverted.
            const int x = std::clamp(at.x + dx, 0, image.width - 1), y = std::clamp(at.y + dy, 0, image.height - 1);
            const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
            sum += glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]);
        }
    }
    return sum / 9.0f;
}

std::string Where(glm::ivec2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

float Brightness(glm::vec3 c) { return (c.r + c.g + c.b) / 3.0f; }

// Left-handed, so an unrotated camera looks along +Z. The two points must differ, and up must not
// be parallel to the view; a camera looking straight down needs another up than the default.
Camera LookingAt(glm::vec3 from, glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f}) {
    Camera camera;
    camera.position = from;
    camera.rotation = glm::quatLookAtLH(glm::normalize(target - from), up);
    return camera;
}

// Where a world point lands in the picture of a full-screen camera.
glm::ivec2 ToPixel(const Camera& camera, glm::vec3 world) {
    const float aspect = static_cast<float>(kSize.x) / static_cast<float>(kSize.y);
    const glm::vec4 clip = ProjectionMatrix(camera, aspect) * ViewMatrix(camera) * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // The y axis flips because clip space grows upwards and image rows grow downwards. On 320 x
    // 240, the middle (0, 0) lands on (160, 120), and (0, 0.5) on (160, 60). The point has to be
    // in front of the camera for the division by w to make sense.
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kSize.x), static_cast<int>((0.5f - ndc.y * 0.5f) * kSize.y)};
}

glm::mat4 At(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    // The scale applies to the mesh first and the move second, so the position is not scaled.
    return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

// Pixels come row by row from the top. The list must hold width x height entries; nothing here
// checks that.
Image Solid(int width, int height, const std::vector<glm::u8vec4>& pixels) {
    Image image{width, height, {}};
    for (const glm::u8vec4& p : pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
    return image;
}

// Uploads the same two meshes to any renderer.
struct Meshes {
    explicit Meshes(Renderer& renderer)
        : cube(renderer.UploadMesh(BuildShape(BoxShape{}))),
          ground(renderer.UploadMesh(BuildShape(PlaneShape{glm::vec2(40.0f)}))) {}
    // Members are initialised in declaration order, so the cube is uploaded before the ground. Two
    // renderers given this struct hand out matching ids only while that order is the same for
    // both.
    MeshId cube;
    MeshId ground;
};

MeshInstance Instance(MeshId mesh, glm::mat4 world, glm::vec4 color, bool isStatic = false) {
    MeshInstance instance;
    instance.mesh = mesh;
    instance.world = world;
    instance.material.color = color;
    instance.isStatic = isStatic;
    return instance;
}

// A grey cube on a grey ground, the sun high on the left and behind the camera.
Frame CubeScene(const Meshes& meshes) {
    Frame frame;
    frame.size = kSize;
    // The camera looks from the -Z side, above and to the right of the cube, so the cube's top and
    // +X face are in view.
    frame.cameras.push_back(LookingAt({4.0f, 5.0f, -8.0f}, {0.0f, 0.5f, 0.0f}));
    // This is the way the light travels: towards +X, down and slightly towards +Z. The +X face is
    // therefore unlit, and shadows fall on the +X side.
    frame.sun.direction = glm::normalize(glm::vec3(1.0f, -1.2f, 0.4f));
    // At full strength the shadow takes away all direct light, leaving ambient light alone, which
    // lets tests compute the shadowed colour exactly.
    frame.sun.shadowStrength = 1.0f;
    frame.ambient = glm::vec3(0.3f);
    // Tests rely on this order: index 0 is the ground and index 1 the cube.
    frame.meshes.push_back(Instance(meshes.ground, glm::mat4(1.0f), glm::vec4(0.7f, 0.7f, 0.7f, 1.0f)));
    frame.meshes.push_back(Instance(meshes.cube, At({0.0f, 0.5f, 0.0f}), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f)));
    return frame;
}

// 300 static cubes in three colours on a 20 x 15 grid, seen from above.
Frame PropScene(const Meshes& meshes) {
    Frame frame = CubeScene(meshes);
    frame.cameras[0] = LookingAt({0.0f, 30.0f, -20.0f}, {0.0f, 0.0f, 2.0f});
    // Keeps the ground and drops the single cube, so the props take indices 1 to 300.
    frame.meshes.resize(1);
    const glm::vec4 colors[3] = {{0.9f, 0.1f, 0.1f, 1.0f}, {0.1f, 0.9f, 0.1f, 1.0f}, {0.1f, 0.1f, 0.9f, 1.0f}};
    for (int i = 0; i < 300; ++i) {
        // The remainder gives the column and the integer division the row: x runs from -14.25 to
        // 14.25 and z from -8 to 13. Cubes 0.8 wide at a spacing of 1.5 leave gaps of 0.7, so they
        // do not touch.
        const glm::vec3 at{static_cast<float>(i % 20) * 1.5f - 14.25f, 0.5f, static_cast<float>(i / 20) * 1.5f - 8.0f};
        frame.meshes.push_back(Instance(meshes.cube, At(at, glm::vec3(0.8f)), colors[i % 3], true));
    }
    return frame;
}

// Owns the window with its GL context, the renderer drawing in it and the two uploaded meshes.
// They are built in that order, since each needs the one before it, and torn down in reverse.
class GlRendererTest : public testing::TestWithParam<GlRequest> {
protected:
    void SetUp() override {
        PrepareVideo();
        try {
            _window = std::make_unique<Window>(TestWindow(GetParam()));
        } catch (const std::exception& requested) {
            // A failed request alone does not tell a machine without OpenGL from a broken context
            // choice. Trying for any context decides it: none at all skips the test, while a
            // working one makes the failure real.
            try {
                Window any(TestWindow(GlRequest::Any));
            } catch (const std::exception& e) {
                GTEST_SKIP() << "no OpenGL context can be made here: " << e.what();
            }
            FAIL() << "the requested context fails while another works: " << requested.what();
        }
        _renderer = std::make_unique<GlRenderer>(GlRendererOptions{1024});
        _meshes = std::make_unique<Meshes>(*_renderer);
    }

    void TearDown() override {
        _meshes.reset();
        _renderer.reset();  // before the context goes
        _window.reset();
    }

    Image Draw(const Frame& frame, const std::string& shot) {
        // The picture is read straight after rendering. The error check after both also catches
        // errors left by uploads the test made earlier, since GL keeps an error flag until it is
        // asked.
        _renderer->Render(frame);
        Image image = _renderer->ReadPixels();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << shot;
        EXPECT_EQ(image.width, frame.size.x);
        EXPECT_EQ(image.height, frame.size.y);
        // The prefix keeps the two contexts from overwriting each other's pictures.
        SaveShot(image, std::string(GetParam() == GlRequest::Es30 ? "es_" : "core_") + shot);
        return image;
    }

    GlRenderer& renderer() { return *_renderer; }
    const Meshes& meshes() const { return *_meshes; }

private:
    std::unique_ptr<Window> _window;
    std::unique_ptr<GlRenderer> _renderer;
    std::unique_ptr<Meshes> _meshes;
};

TEST_P(GlRendererTest, FaceTowardsTheSunIsBrighterThanFaceAway) {
    const Frame frame = CubeScene(meshes());
    const Image image = Draw(frame, "lit_cube");
    const Camera& camera = frame.cameras[0];
    const glm::vec3 top = PixelAt(image, ToPixel(camera, {0.0f, 1.0f, 0.0f}));
    const glm::vec3 away = PixelAt(image, ToPixel(camera, {0.5f, 0.5f, 0.0f}));  // the +X face
    EXPECT_GT(Brightness(top), Brightness(away) + 60.0f) << "top " << Brightness(top) << ", away " << Brightness(away);
    // Only ambient light on the face away: 0.8 * 0.3 of full white.
    EXPECT_NEAR(Brightness(away), 0.8f * 0.3f * 255.0f, 6.0f);
}

TEST_P(GlRendererTest, CubeShadowDarkensTheGroundDownSun) {
    Frame frame = CubeScene(meshes());
    const Camera& camera = frame.cameras[0];
    // Going back towards the sun, each unit of height moves 0.83 towards -X and 0.33 towards -Z.
    // From (1, 0, 0) the ray meets the cube's +X face at height 0.6 and z -0.2, so the point is in
    // shadow. From x = -1 the ray leads away from the cube, and from z = -1.5 it passes beside it.
    const glm::ivec2 shadowed = ToPixel(camera, {1.0f, 0.0f, 0.0f});
    const glm::ivec2 upSun = ToPixel(camera, {-1.0f, 0.0f, 0.0f});
    const glm::ivec2 beside = ToPixel(camera, {1.0f, 0.0f, -1.5f});

    const Image withShadow = Draw(frame, "shadow_on");
    frame.sun.shadows = false;
    const Image without = Draw(frame, "shadow_off");

    // The same pixel is compared with and without shadows, so the ground's own shading cancels
    // out. Ambient light alone gives about 53.6.
    EXPECT_LT(Brightness(PixelAt(withShadow, shadowed)), 0.6f * Brightness(PixelAt(without, shadowed)));
    EXPECT_NEAR(Brightness(PixelAt(withShadow, shadowed)), 0.7f * 0.3f * 255.0f, 8.0f);  // ambient only
    for (const glm::ivec2 lit : {upSun, beside}) {
        EXPECT_NEAR(Brightness(PixelAt(withShadow, lit)), Brightness(PixelAt(without, lit)), 3.0f);
    }
}

TEST_P(GlRendererTest, ProjectorColoursUpFacingSurfacesInsideItsBox) {
    Frame frame = CubeScene(meshes());
    for (MeshInstance& m : frame.meshes) m.material.color = {0.25f, 0.25f, 0.25f, 1.0f};  // room to add blue
    const Camera& camera = frame.cameras[0];
    const Image before = Draw(frame, "projector_off");
    Projector glow;
    // The box spans x from -0.75 to 2.25, y from -1.5 to 1.5 and z from -2 to 1. The ground sample
    // and the cube's top at height 1 are inside it.
    glow.world = At({0.75f, 0.0f, -0.5f});
    glow.size = {3.0f, 3.0f, 3.0f};
    glow.color = {0.0f, 0.4f, 1.0f, 1.0f};
    frame.projectors.push_back(glow);
    const Image after = Draw(frame, "projector_on");

    const auto blueGain = [&](glm::vec3 world) {
        const glm::ivec2 at = ToPixel(camera, world);
        return PixelAt(after, at) - PixelAt(before, at);
    };
    const glm::vec3 ground = blueGain({1.5f, 0.0f, -1.5f});
    EXPECT_GT(ground.b, 100.0f);
    EXPECT_NEAR(ground.r, 0.0f, 2.0f);
    EXPECT_GT(blueGain({0.0f, 1.0f, 0.0f}).b, 100.0f);              // the cube's top, inside
    EXPECT_NEAR(blueGain({0.5f, 0.5f, 0.0f}).b, 0.0f, 3.0f);        // its side faces away from the box's up
    EXPECT_NEAR(blueGain({-2.0f, 0.0f, -3.0f}).b, 0.0f, 2.0f);      // outside the box
    // Soft edge: half way into the fade the gain is partial.
    const float edge = blueGain({0.75f, 0.0f, -1.775f}).b;
    EXPECT_GT(edge, 10.0f);
    EXPECT_LT(edge, ground.b - 10.0f);
}

TEST_P(GlRendererTest, FogTakesFarObjectsToTheFogColour) {
    Frame frame = CubeScene(meshes());
    frame.cameras[0] = LookingAt({0.0f, 2.0f, -10.0f}, {0.0f, 2.0f, 0.0f});
    const Camera& camera = frame.cameras[0];
    // Moved aside so that it does not hide the far cube, which is centred at z 70 and, being 4
    // wide, shows its near face at z 68.
    frame.meshes[1].world = At({-1.5f, 0.5f, 0.0f});
    frame.meshes.push_back(Instance(meshes().cube, At({3.0f, 2.0f, 70.0f}, glm::vec3(4.0f)), {0.8f, 0.2f, 0.2f, 1.0f}));
    frame.fog = Fog{true, {0.9f, 0.6f, 0.9f}, 20.0f, 100.0f};
    const glm::vec3 fogColor = frame.fog.color * 255.0f;
    const glm::ivec2 nearCube = ToPixel(camera, {-1.5f, 0.5f, -0.5f});
    const glm::ivec2 farCube = ToPixel(camera, {3.0f, 2.0f, 68.0f});

    const Image fogged = Draw(frame, "fog_on");
    frame.fog.enabled = false;
    const Image clear = Draw(frame, "fog_off");

    // The part of the colour left is what linear fog leaves at that distance.
    const float visible = 1.0f - (glm::distance(camera.position, glm::vec3(3.0f, 2.0f, 68.0f)) - 20.0f) / 80.0f;
    const float before = glm::distance(PixelAt(clear, farCube), fogColor);
    const float after = glm::distance(PixelAt(fogged, farCube), fogColor);
    // Fog mixes the two colours linearly, so the distance to the fog colour shrinks by the visible
    // part whatever the object's colour is. This ratio needs no knowledge of the lighting.
    EXPECT_NEAR(after / before, visible, 0.03f);
    // The near cube is under 10 away, short of the fog's start at 20, so it must not change.
    EXPECT_LT(glm::distance(PixelAt(fogged, nearCube), PixelAt(clear, nearCube)), 2.0f);
}

TEST_P(GlRendererTest, BloomBrightensPixelsNextToAnEmissiveObject) {
    Frame frame = CubeScene(meshes());
    frame.meshes.resize(1);
    frame.cameras[0].clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    // Without sun and with little ambient light the ground is nearly black, so the lamp's glow
    // stands out beside it.
    frame.sun.intensity = 0.0f;
    frame.ambient = glm::vec3(0.05f);
    MeshInstance lamp = Instance(meshes().cube, At({0.0f, 0.5f, 0.0f}), {0.0f, 0.0f, 0.0f, 1.0f});
    // The base colour is black, so all of the lamp's light is emission. At 4 it is well above
    // white, and the cube stays at full white in the picture.
    lamp.material.emissive = glm::vec3(4.0f);
    frame.meshes.push_back(lamp);
    const Camera& camera = frame.cameras[0];
    // Just off the cube's right-hand silhouette (its +X, +Z edge), on the dark ground.
    const glm::ivec2 beside = ToPixel(camera, {0.5f, 0.5f, 0.5f}) + glm::ivec2(8, 0);

    const Image off = Draw(frame, "bloom_off");
    frame.cameras[0].bloom = Bloom{true, 1.0f, 1.0f};
    const Image on = Draw(frame, "bloom_on");

    EXPECT_GT(Brightness(PixelAt(on, beside)), Brightness(PixelAt(off, beside)) + 20.0f);
    EXPECT_GT(Brightness(PixelAt(on, ToPixel(camera, {0.0f, 1.0f, 0.0f}))), 250.0f);  // the cube stays white
    EXPECT_NEAR(Brightness(PixelAt(on, {5, 5})), Brightness(PixelAt(off, {5, 5})), 3.0f);  // far corner
}

TEST_P(GlRendererTest, LightShaftsBrightenTheSkyAroundTheSun) {
    Frame frame = CubeScene(meshes());
    frame.cameras[0] = LookingAt({0.0f, 1.0f, -6.0f}, {0.0f, 2.0f, 0.0f});
    frame.cameras[0].lightShafts = LightShafts{true, {0.5f, 0.75f}, 1.0f};
    // The sun's place is given as fractions of the view counted from the bottom left, so 0.75 up
    // is row 60 from the top. The sample sits 12 pixels to the right of it.
    const glm::ivec2 nearSun{kSize.x / 2 + 12, kSize.y / 4};
    const Image on = Draw(frame, "shafts_on");
    frame.cameras[0].lightShafts.enabled = false;
    const Image off = Draw(frame, "shafts_off");
    EXPECT_GT(Brightness(PixelAt(on, nearSun)), Brightness(PixelAt(off, nearSun)) + 30.0f);
}

TEST_P(GlRendererTest, TransparentMeshesAndParticlesBlendOverTheScene) {
    Frame frame = CubeScene(meshes());
    frame.meshes.resize(1);
    // Otherwise the glass box added below could shade the ground and change the background it is
    // compared with.
    frame.sun.shadows = false;
    const Camera& camera = frame.cameras[0];
    const glm::ivec2 glass = ToPixel(camera, {-2.0f, 0.5f, 0.0f});
    const glm::ivec2 spark = ToPixel(camera, {2.0f, 1.0f, -2.0f});
    // Both sample points are taken from the bare ground first, as the blend results are expressed
    // relative to it.
    const Image before = Draw(frame, "blend_off");

    MeshInstance box = Instance(meshes().cube, At({-2.0f, 0.5f, 0.0f}), {1.0f, 0.0f, 0.0f, 0.5f});
    box.material.blend = Blend::Alpha;
    frame.meshes.push_back(box);
    ParticleSystem sparks;
    sparks.particles.push_back(Particle{{2.0f, 1.0f, -2.0f}, 1.0f, {0.0f, 0.5f, 0.0f, 1.0f}});
    frame.particles.push_back(sparks);
    const Image after = Draw(frame, "blend_on");

    // Half of a lit red face over half of the ground.
    const glm::vec3 ground = PixelAt(before, glass);
    // At alpha 0.5 the result is half the box's colour plus half the background. The box has no
    // green, so green falls to exactly half of the ground's, while red gains the box's share.
    EXPECT_GT(PixelAt(after, glass).r, 0.5f * ground.r + 50.0f);
    EXPECT_NEAR(PixelAt(after, glass).g, 0.5f * ground.g, 4.0f);
    // The soft dot adds green at its centre.
    EXPECT_GT(PixelAt(after, spark).g, PixelAt(before, spark).g + 60.0f);
    // The particle has no red. Unchanged red shows that it is added to the scene rather than mixed
    // over it, which would have darkened the background.
    EXPECT_NEAR(PixelAt(after, spark).r, PixelAt(before, spark).r, 2.0f);
}

TEST_P(GlRendererTest, AMirrorFloorShowsTheImageBelowItAndIsWhatProjectorsAndGlassMeet) {
    Frame frame = CubeScene(meshes());
    frame.sun.shadows = false;
    frame.cameras[0].clearColor = {0.0f, 0.0f, 0.0f, 1.0f};  // nothing under the floor but its image
    frame.meshes[0].material = {};
    frame.meshes[0].material.color = {0.3f, 0.3f, 0.3f, 0.5f};
    frame.meshes[0].material.blend = Blend::Alpha;
    frame.meshes[0].material.mirror = true;
    frame.meshes[1].material.color = {0.9f, 0.1f, 0.1f, 1.0f};
    // Seen through the floor in front of the cube, where its image's near face lies.
    const Camera& camera = frame.cameras[0];
    // The camera's ray to this point crosses the floor at about (0.36, 0, -1.18), inside the glow,
    // before it reaches the image's near face.
    const glm::ivec2 image = ToPixel(camera, {0.0f, -0.5f, -0.5f});
    const glm::ivec2 under = ToPixel(camera, {-3.0f, 0.0f, -2.0f});  // outside the glow
    Projector glow;
    glow.world = At({0.0f, 0.0f, -1.5f});
    // Reaches only 0.3 above and below the floor, so the image face's middle at y -0.5 is outside
    // it. Green seen at that pixel therefore comes from the floor's surface.
    glow.size = {4.0f, 0.6f, 4.0f};
    glow.color = {0.0f, 0.6f, 0.0f, 1.0f};
    glow.edgeSoftness = 0.01f;
    frame.projectors.push_back(glow);
    const Image plain = Draw(frame, "mirror_off");

    // The reflection is an ordinary mesh placed under the floor: mirrored at height 0, the cube's
    // centre goes from y 0.5 to -0.5. The first picture lacks it, so the difference between the
    // two is what the floor lets through.
    const MeshId upsideDown = renderer().UploadMesh(UpsideDown(BuildShape(BoxShape{})));
    frame.meshes.push_back(Instance(upsideDown, MirroredWorld(frame.meshes[1].world, 0.0f), frame.meshes[1].material.color));
    // From the camera at (4, 5, -8) through (-3, 0, -2), the ray has dropped to y -1 after 1.2
    // times that distance, which is this centre. The glass thus lies exactly behind the floor at
    // the sampled pixel.
    MeshInstance glass = Instance(meshes().cube, At({-4.4f, -1.0f, -0.8f}), {0.0f, 0.0f, 1.0f, 0.8f});  // on that pixel's ray
    glass.material.blend = Blend::Alpha;
    frame.meshes.push_back(glass);
    const Image mirrored = Draw(frame, "mirror_on");

    const glm::vec3 gain = PixelAt(mirrored, image) - PixelAt(plain, image);
    EXPECT_GT(gain.r, 40.0f) << "the red image shows through the floor at " << Where(image);
    EXPECT_NEAR(gain.g, 0.0f, 8.0f) << "and the projector still lights the floor over it";
    EXPECT_GT(PixelAt(mirrored, image).g, PixelAt(mirrored, under).g + 60.0f) << "inside the glow, beside outside it";
    // Although the floor is half transparent, transparent glass below it must not appear, unlike
    // the image.
    const glm::vec3 hidden = PixelAt(mirrored, under) - PixelAt(plain, under);
    EXPECT_NEAR(hidden.b, 0.0f, 3.0f) << "glass under the floor is behind it";

    // A raised mirror platform over the image (a turntable), farther from the camera than the
    // floor's middle: seen through it, the image is dimmed by one floor, not by both.
    frame.meshes[0].world = At({3.0f, 0.0f, -6.0f});
    MeshInstance platform = frame.meshes[0];
    platform.mesh = meshes().cube;
    // A slab 0.1 high standing on the floor. The ray to the image passes through its top at about
    // (0.44, 0.1, -1.32), within its sides.
    platform.world = At({0.0f, 0.05f, -1.2f}, {2.5f, 0.1f, 1.6f});
    frame.meshes.push_back(platform);
    const Image raised = Draw(frame, "mirror_raised");
    EXPECT_NEAR(PixelAt(raised, image).r, PixelAt(mirrored, image).r, 8.0f) << "one floor's worth over the image";
}

TEST_P(GlRendererTest, CameraWithATransparentClearOverlaysTheCamerasBeforeIt) {
    Frame frame = CubeScene(meshes());
    const Image alone = Draw(frame, "overlay_off");
    // Under the ground, where the first camera cannot see: a red cube and a camera looking down at it.
    frame.meshes.push_back(Instance(meshes().cube, At({0.0f, -10.0f, 0.0f}), {1.0f, 0.0f, 0.0f, 1.0f}));
    // The view is straight down, parallel to the default up vector, so +Z serves as up instead.
    Camera overlay = LookingAt({0.0f, -5.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // Zero alpha leaves the earlier camera's picture wherever this camera draws nothing.
    overlay.clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
    overlay.depth = 1.0f;
    frame.cameras.insert(frame.cameras.begin(), overlay);  // list order does not matter, depth does
    const Image both = Draw(frame, "overlay_on");

    // The red cube's sunlit top.
    const glm::vec3 centre = PixelAt(both, kSize / 2);
    EXPECT_GT(centre.r, 250.0f);
    EXPECT_LT(centre.g, 2.0f);
    // Away from the red cube the overlay must leave the first camera's picture as it was.
    for (const glm::ivec2 p : {glm::ivec2(10, 10), glm::ivec2(300, 200), glm::ivec2(40, 180)}) {
        EXPECT_LT(glm::distance(PixelAt(both, p), PixelAt(alone, p)), 1.0f) << Where(p);
    }
}

TEST_P(GlRendererTest, RadialFillDrawsTheSweptPartFromTheTopClockwise) {
    Frame frame;
    frame.size = kSize;
    Camera black;
    black.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    frame.cameras.push_back(black);
    const Rect rect{100.0f, 60.0f, 80.0f, 80.0f};
    // The rect's centre is (140, 100), and each point is 20 pixels from it both ways, one to a
    // quarter. They lie on the diagonals, far from the edges of quarter fills, so smoothing there
    // cannot affect them.
    const glm::ivec2 topRight{160, 80}, bottomRight{160, 120}, bottomLeft{120, 120}, topLeft{120, 80};
    struct Case {
        float fill;
        std::vector<glm::ivec2> drawn, empty;
    };
    const Case cases[] = {
        {0.25f, {topRight}, {bottomRight, bottomLeft, topLeft}},
        {0.5f, {topRight, bottomRight}, {bottomLeft, topLeft}},
        {0.75f, {topRight, bottomRight, bottomLeft}, {topLeft}},
        {1.0f, {topRight, bottomRight, bottomLeft, topLeft}, {}},
    };
    for (const Case& c : cases) {
        // Replaces the quad from the case before. The black camera clears the picture, so nothing
        // carries over between cases.
        frame.ui = {UiQuad{.rect = rect, .color = {0.0f, 1.0f, 0.0f, 1.0f}, .radialFill = c.fill}};
        const Image image = Draw(frame, "radial_" + std::to_string(static_cast<int>(c.fill * 100)));
        for (const glm::ivec2 p : c.drawn) EXPECT_GT(PixelAt(image, p).g, 250.0f) << c.fill << " at " << Where(p);
        for (const glm::ivec2 p : c.empty) EXPECT_LT(PixelAt(image, p).g, 5.0f) << c.fill << " at " << Where(p);
    }
}

TEST_P(GlRendererTest, UiQuadsShowTheirTexture) {
    const glm::u8vec4 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const TextureId quadrants = renderer().UploadTexture(Solid(2, 2, {red, green, blue, white}), false, false);
    // A 3x3 frame: grey border around a blue centre.
    const glm::u8vec4 grey{128, 128, 128, 255};
    const TextureId framed = renderer().UploadTexture(
        Solid(3, 3, {grey, grey, grey, grey, blue, grey, grey, grey, grey}), false, false);
    // Distance field: alpha climbs from 0 on the left to 255 on the right.
    std::vector<glm::u8vec4> ramp;
    // Steps of 17 take 16 texels from 0 to exactly 255 (15 x 17).
    for (int x = 0; x < 16; ++x) ramp.push_back({255, 255, 255, static_cast<std::uint8_t>(x * 17)});
    const TextureId field = renderer().UploadTexture(Solid(16, 1, ramp), true, false);

    Frame frame;
    frame.size = kSize;
    Camera black;
    black.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    frame.cameras.push_back(black);
    frame.ui = {
        UiQuad{.rect = {10, 10, 64, 64}, .texture = quadrants},
        UiQuad{.rect = {90, 10, 64, 64}, .texture = quadrants, .uv = {0.5f, 0.0f, 0.5f, 0.5f}},
        UiQuad{.rect = {170, 10, 100, 60}, .texture = framed, .sliceInsets = glm::vec4(1.0f), .sliceScale = 8.0f},
        UiQuad{.rect = {10, 100, 64, 64}, .texture = quadrants, .clip = Rect{10, 100, 32, 64}},
        UiQuad{.rect = {90, 100, 160, 20}, .texture = field, .color = {1.0f, 1.0f, 0.0f, 1.0f}, .sdf = true,
               .sdfSmoothing = 0.05f},
    };
    const Image image = Draw(frame, "ui_textures");
    // The tolerance applies to the distance over all three channels together. PixelAt averages 3 x
    // 3 pixels, so each point has to be at least one pixel inside its area.
    const auto is = [&](glm::ivec2 at, glm::vec3 expected) {
        EXPECT_LT(glm::distance(PixelAt(image, at), expected), 3.0f) << "at " << Where(at);
    };
    // Image rows run top to bottom, and so does the quad.
    is({26, 26}, {255, 0, 0});
    is({58, 26}, {0, 255, 0});
    is({26, 58}, {0, 0, 255});
    is({58, 58}, {255, 255, 255});
    is({122, 42}, {0, 255, 0});  // only the top-right texel
    // 9-slice: the border stays 8 pixels, the centre stretches.
    is({173, 40}, {128, 128, 128});
    is({220, 13}, {128, 128, 128});
    is({182, 40}, {0, 0, 255});
    is({260, 40}, {0, 0, 255});
    is({266, 66}, {128, 128, 128});
    // Clipped to its left half.
    is({26, 116}, {255, 0, 0});
    is({58, 116}, {0, 0, 0});
    // Distance field: off left of the middle, on right of it, tinted yellow.
    is({120, 110}, {0, 0, 0});
    is({220, 110}, {255, 255, 0});
}

TEST_P(GlRendererTest, StaticPropsDrawInAFewBatchedCallsAndStayCorrectWhenChanged) {
    Frame frame = PropScene(meshes());
    const Image first = Draw(frame, "props");
    const Stats stats = renderer().LastFrameStats();
    // Shadow pass: cubes, ground; main pass: cubes, ground; composite.
    EXPECT_EQ(stats.drawCalls, 5);
    // A cube has 12 triangles and the ground 2, drawn once for shadows and once for the picture,
    // plus one triangle for the composite: 7205.
    EXPECT_EQ(stats.triangles, 2 * (300 * 12 + 2) + 1);

    const Camera& camera = frame.cameras[0];
    // The fourth column of a world matrix is its position, so these are the centres of the first
    // red, green and blue cubes. Half of the cube's height, 0.4, is added below to reach the top
    // face.
    const glm::vec3 tops[3] = {frame.meshes[1].world[3], frame.meshes[2].world[3], frame.meshes[3].world[3]};
    const auto topOf = [&](const Image& image, int i) {
        return PixelAt(image, ToPixel(camera, tops[i] + glm::vec3(0.0f, 0.4f, 0.0f)));
    };
    // Each instance keeps its own colour inside the batch.
    EXPECT_GT(topOf(first, 0).r, 2.0f * topOf(first, 0).g);
    EXPECT_GT(topOf(first, 1).g, 2.0f * topOf(first, 1).r);
    EXPECT_GT(topOf(first, 2).b, 2.0f * topOf(first, 2).r);

    // The same frame again gives the same picture; a changed static prop shows its change.
    EXPECT_EQ(Draw(frame, "props_again").rgba, first.rgba);
    // The red cube turns green while its mesh, place and static flag stay the same. The change has
    // to reach the picture even though the cube is marked static.
    frame.meshes[1].material.color = {0.1f, 0.9f, 0.1f, 1.0f};
    const Image changed = Draw(frame, "props_changed");
    EXPECT_GT(topOf(changed, 0).g, 2.0f * topOf(changed, 0).r);
}

TEST_P(GlRendererTest, UiAtlasGrowsOnTheDeviceAndKeepsWhatItHeld) {
    // Regions are added on the CPU side, and Sync brings the texture up to date. The scale it
    // returns belongs to the texture's height at that moment.
    UiAtlas atlas(true);
    const auto filled = [](int width, int height, glm::u8vec4 colour) {
        return Solid(width, height, std::vector<glm::u8vec4>(static_cast<std::size_t>(width) * height, colour));
    };
    // Grey and alpha, two bytes a pixel.
    const UiAtlas::Region* opaque = atlas.Add("opaque", filled(40, 40, {255, 255, 255, 255}), {40, 40});
    const UiAtlas::Synced small = atlas.Sync(renderer());
    EXPECT_EQ(renderer().Memory().textures, std::size_t{UiAtlas::kSize} * 64 * 2);
    // Taller than the texture so far: it grows to the next power of two, under the same id.
    const UiAtlas::Region* half = atlas.Add("half", filled(1500, 300, {128, 0, 0, 128}), {1500, 300});
    const UiAtlas::Synced grown = atlas.Sync(renderer());
    EXPECT_EQ(grown.texture, small.texture);
    // The image of 300 rows needs more than 256, so the height becomes 512. Region coordinates are
    // fractions of a square kSize high, and this factor turns them into fractions of the real
    // height.
    EXPECT_EQ(grown.vScale, static_cast<float>(UiAtlas::kSize) / 512.0f);
    EXPECT_EQ(renderer().Memory().textures, std::size_t{UiAtlas::kSize} * 512 * 2);

    Frame frame;
    frame.size = kSize;
    Camera black;
    black.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    frame.cameras.push_back(black);
    const auto quad = [&](Rect at, const UiAtlas::Region* region) {
        Rect uv = region->uv;
        // The region added before the growth needs the new scale too. With the old one its rows
        // would be looked up in the wrong part of the taller texture.
        uv.y *= grown.vScale;
        uv.height *= grown.vScale;
        return UiQuad{.rect = at, .texture = grown.texture, .uv = uv};
    };
    frame.ui = {quad({10, 10, 60, 60}, opaque), quad({100, 10, 60, 60}, half)};
    const Image image = Draw(frame, "ui_atlas_grown");
    EXPECT_LT(glm::distance(PixelAt(image, {40, 40}), glm::vec3(255)), 3.0f);
    // Half-covered grey over the black clear: its red read as grey, then blended by its alpha.
    EXPECT_LT(glm::distance(PixelAt(image, {130, 40}), glm::vec3(64)), 3.0f);
}

// A frame that uses everything, on two cameras.
Frame EverythingFrame(const Meshes& meshes, TextureId texture) {
    Frame frame = PropScene(meshes);
    Camera overlay = LookingAt({3.0f, 3.0f, -6.0f}, {0.0f, 0.5f, 0.0f});
    // A small view in one corner, so the post effects also run at a size other than the full
    // frame's.
    overlay.viewport = {0.6f, 0.6f, 0.4f, 0.4f};
    overlay.depth = 1.0f;
    overlay.bloom.enabled = true;
    overlay.lightShafts.enabled = true;
    frame.cameras.push_back(overlay);
    frame.cameras[0].bloom.enabled = true;
    MeshInstance moving = Instance(meshes.cube, At({0.0f, 3.0f, 0.0f}), {1.0f, 1.0f, 1.0f, 1.0f});
    moving.material.texture = texture;
    frame.meshes.push_back(moving);
    frame.meshes.push_back(moving);  // same mesh and texture: one batch
    MeshInstance glass = Instance(meshes.cube, At({2.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 1.0f, 0.4f});
    glass.material.blend = Blend::Alpha;
    frame.meshes.push_back(glass);
    // Nothing was uploaded under this id. Both renderers have to pass over it without drawing or
    // counting it.
    frame.meshes.push_back(Instance(MeshId{999}, glm::mat4(1.0f), glm::vec4(1.0f)));  // unknown: skipped
    frame.projectors.push_back(Projector{});
    frame.particles.push_back(ParticleSystem{TextureId{}, Blend::Alpha, {Particle{}, Particle{{1.0f, 1.0f, 1.0f}}}});
    // Plain and textured quads together make both renderers split the UI into draws, which their
    // counts must agree on.
    frame.ui = {UiQuad{.rect = {0, 0, 50, 50}}, UiQuad{.rect = {60, 0, 50, 50}},
                UiQuad{.rect = {0, 60, 50, 50}, .texture = texture, .sliceInsets = glm::vec4(1.0f)}};
    return frame;
}

TEST_P(GlRendererTest, NullRendererCountsWhatTheGlRendererDraws) {
    NullRenderer null(1024);
    // Uploads in the same order as the fixture did. One frame is passed to both renderers, so its
    // mesh and texture ids must mean the same in each; the ASSERTs below guard that before any
    // figures are compared.
    const Meshes nullMeshes(null);
    const Image pixels = Solid(2, 2, {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}});
    const TextureId glTexture = renderer().UploadTexture(pixels, true, true);
    const TextureId nullTexture = null.UploadTexture(pixels, true, true);
    ASSERT_EQ(glTexture, nullTexture);
    ASSERT_EQ(meshes().cube, nullMeshes.cube);

    const Frame frame = EverythingFrame(meshes(), glTexture);
    // The picture itself is not compared, but Draw still checks its size and GL errors.
    Draw(frame, "everything");
    null.Render(frame);
    const Stats gl = renderer().LastFrameStats();
    const Stats counted = null.LastFrameStats();
    EXPECT_EQ(gl.drawCalls, counted.drawCalls);
    EXPECT_EQ(gl.triangles, counted.triangles);
    EXPECT_EQ(gl.drawn, counted.drawn);
    EXPECT_EQ(gl.shadowDrawn, counted.shadowDrawn);
    // More than 300 objects in two views stay under 60 calls only if equal ones are batched.
    EXPECT_LT(gl.drawCalls, 60);
}

TEST_P(GlRendererTest, WarmingUpBetweenFramesLeavesTheirPicturesFiguresAndMemoryAlone) {
    const Image pixels = Solid(2, 2, {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}});
    const Frame frame = EverythingFrame(meshes(), renderer().UploadTexture(pixels, true, true));
    // Picture, figures and memory are all recorded before the warm-up, since they are the state it
    // must leave untouched.
    const Image before = Draw(frame, "before_warm_up");
    const Stats stats = renderer().LastFrameStats();
    const DeviceMemory memory = renderer().Memory();
    // WarmUp does part of its work per call and returns true while some is left. The cap of 100
    // makes a warm-up that does not finish fail the test instead of hanging it.
    int slices = 1;
    while (renderer().WarmUp() && slices < 100) ++slices;
    EXPECT_LT(slices, 100);
    EXPECT_FALSE(renderer().WarmUp()) << "done once for all";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(renderer().LastFrameStats().drawCalls, stats.drawCalls);
    EXPECT_EQ(renderer().LastFrameStats().triangles, stats.triangles);
    EXPECT_EQ(renderer().Memory().textures, memory.textures);
    EXPECT_EQ(renderer().Memory().meshes, memory.meshes);
    EXPECT_EQ(renderer().Memory().targets, memory.targets);
    EXPECT_EQ(Draw(frame, "after_warm_up").rgba, before.rgba);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlRendererTest, testing::Values(GlRequest::Core33, GlRequest::Es30),
                         [](const testing::TestParamInfo<GlRequest>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the readable names from PrintTo cannot be used.
                             return std::string(param.param == GlRequest::Es30 ? "Es30" : "Core33");
                         });

TEST(NullRenderer, KeepsIdsAndGivesABlankPictureOfTheFrameSize) {
    NullRenderer null;
    const Meshes meshes(null);
    EXPECT_TRUE(meshes.cube);
    EXPECT_NE(meshes.cube, meshes.ground);
    // The struct still holds the old id afterwards, which the frame below uses to stand for a mesh
    // that no longer exists.
    null.ReleaseMesh(meshes.cube);
    const MeshId next = null.UploadMesh(BuildShape(BoxShape{}));
    EXPECT_NE(next, meshes.cube);  // ids are never reused

    // There is no picture until a frame has been rendered.
    EXPECT_TRUE(null.ReadPixels().Empty());
    Frame frame = CubeScene(meshes);  // the released cube is skipped
    frame.size = {64, 32};
    // Without the shadow pass the ground is drawn once: its 2 triangles and the composite's single
    // one make the 3 expected below.
    frame.sun.shadows = false;
    null.Render(frame);
    const Image blank = null.ReadPixels();
    ASSERT_EQ(blank.width, 64);
    ASSERT_EQ(blank.height, 32);
    // Blank means opaque black: colour bytes 0 and alpha 255.
    EXPECT_EQ(blank.rgba[0], 0);
    EXPECT_EQ(blank.rgba[3], 255);
    EXPECT_EQ(null.LastFrameStats().drawCalls, 2);  // the ground, the composite
    EXPECT_EQ(null.LastFrameStats().triangles, 3);
}

TEST(GameWindow, SumsUpWindowEventsAndPassesEveryEventOn) {
    PrepareVideo();
    std::unique_ptr<Window> window;
    try {
        WindowOptions options = TestWindow(GlRequest::Any);
        // The request becomes 240 x 320, yet the window below must report 320 x 240.
        std::swap(options.width, options.height);  // asked for portrait, landscape turns it
        window = std::make_unique<Window>(options);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no OpenGL context can be made here: " << e.what();
    }
    EXPECT_EQ(window->Size(), kSize);
    EXPECT_EQ(window->DrawableSize(), kSize);
    // Without this, events from the window's creation could set flags in the first poll checked
    // below.
    window->PollEvents();  // whatever creating the window queued

    const auto push = [&](Uint8 windowEvent) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        // SDL window events name their window by id, so the made-up event has to carry the id of
        // this one.
        event.window.windowID = SDL_GetWindowID(window->Native());
        event.window.event = windowEvent;
        SDL_PushEvent(&event);
    };
    push(SDL_WINDOWEVENT_FOCUS_LOST);
    push(SDL_WINDOWEVENT_MINIMIZED);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&key);
    // The result is a reference, so everything about this poll is checked before the next call can
    // refill it.
    const WindowEvents& first = window->PollEvents();
    EXPECT_TRUE(first.focusLost);
    EXPECT_TRUE(first.minimized);
    EXPECT_FALSE(first.restored);
    EXPECT_FALSE(first.quitRequested);
    // The key press sets no flag of its own, but it must still arrive in the event list alongside
    // those that do.
    EXPECT_TRUE(std::any_of(first.events.begin(), first.events.end(), [](const SDL_Event& e) {
        return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11;
    }));

    push(SDL_WINDOWEVENT_RESTORED);
    push(SDL_WINDOWEVENT_SIZE_CHANGED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const WindowEvents& second = window->PollEvents();
    EXPECT_FALSE(second.focusLost);  // flags are per poll
    EXPECT_TRUE(second.restored);
    EXPECT_TRUE(second.resized);
    EXPECT_TRUE(second.quitRequested);
}

// Cubes in view, behind the camera and far to its side; static ones first, as the render
// system lays them out.
TEST(NullRenderer, DrawsOnlyWhatTheViewAndItsShadowsCanShow) {
    NullRenderer null;
    const Meshes meshes(null);
    Frame frame = CubeScene(meshes);  // the ground and a cube, both in view
    const glm::vec3 places[] = {{1.5f, 0.5f, 1.0f}, {0.0f, 0.5f, -300.0f}, {300.0f, 0.5f, 0.0f}};
    // Inserting at the front reverses the list: the side cube ends up at index 0, then the one
    // behind the camera, then the visible one, followed by the ground and the original cube.
    for (const glm::vec3& at : places) frame.meshes.insert(frame.meshes.begin(), Instance(meshes.cube, At(at), glm::vec4(1.0f), true));
    const auto expect = [&](int drawn, int culled, const char* what) {
        null.Render(frame);
        const Stats stats = null.LastFrameStats();
        EXPECT_EQ(stats.drawn, drawn) << what;
        EXPECT_EQ(stats.culled, culled) << what;
        EXPECT_EQ(stats.shadowCulled, culled) << what;  // too far from the view to shadow it
        // One of the drawn objects is the ground with 2 triangles, the others are cubes with 12.
        // Three drawn give (24 + 2) x 2 + 1 = 53, and four give 77.
        EXPECT_EQ(stats.triangles, (12 * (drawn - 1) + 2) * 2 + 1) << what;  // main and shadow pass, composite
    };
    expect(3, 2, "nothing kept");
    // The version stands for the content of the first staticCount meshes. While it stays the same,
    // results for that part may be reused, so the same frame is rendered twice to cover both
    // working them out and reusing them.
    frame.staticVersion = 1;
    frame.staticCount = 3;
    expect(3, 2, "static part worked out");
    expect(3, 2, "static part kept");
    frame.meshes[0].world = At({-1.5f, 0.5f, 1.0f});  // the side cube comes into view
    // The moved cube belongs to the static part, so the version goes up with it. This tells the
    // renderer that its kept results are out of date.
    frame.staticVersion = 2;
    expect(4, 1, "static part changed");
}

}  // namespace
}  // namespace render
}  // namespace platform
