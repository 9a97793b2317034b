#pragma once
// The display: the window (or none, headless), the renderer, and each frame's
// picture built from the active scene's cameras, lights, mesh renderers,
// projectors, particles and UI. Window events go to Input and become quit,
// pause and resume; F11 toggles full screen.
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/geometry/shapes.h"
#include "platform/render/sprites.h"
#include "platform/render/ui_atlas.h"
#include "platform/ui/layout.h"
#include "platform/runtime/engine.h"

namespace platform {

class Window;
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class PlanarReflection;
class Projector;
class RenderSettings;

struct DisplayOptions {
    bool headless = true;  // no window and no GPU: a renderer that only counts
    // Headless runs build each frame's draw list only when this is set (statistics) or a
    // picture is due; a window always draws.
    bool countDraws = false;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

class RenderSystem : public Subsystem {
public:
    // Throws std::runtime_error when a window or GL context cannot be made.
    RenderSystem(Engine& engine, const DisplayOptions& options);
    ~RenderSystem() override;

    void Poll() override;
    void Draw() override;
    void SceneUnloading(Scene& scene) override;

    // Writes a PNG of the first frame drawn at or after game time `time`.
    void RequestScreenshot(double time, std::filesystem::path file);
    bool screenshotsPending() const;
    Vec2 windowSize() const { return _windowSize; }
    render::Stats lastStats() const { return _renderer->LastFrameStats(); }
    const render::Renderer& renderer() const { return *_renderer; }
    struct MemoryUse {
        render::DeviceMemory device;
        std::size_t fonts = 0;
    };
    MemoryUse memory() const;
    bool hasWindow() const { return _window != nullptr; }
    // A component that draws was enabled or disabled: what the frame is made of is gathered
    // again before the next draw.
    void DrawnChanged() override { _sceneChanged = true; }

private:
    struct Texture {
        render::TextureId id;
        Vec4 slice{0.0f};  // 9-slice insets in texture pixels
        Vec2 size{0.0f};
    };
    struct ModelPart {
        render::MeshId mesh;
        Color baseColor;
        Mat4 transform;
        bool solidBox = false;  // the unit box: closed, so it can hide what is behind it
    };
    // A mesh renderer's instances in _frame.meshes.
    struct Drawn {
        MeshRenderer* renderer;
        const std::vector<ModelPart>* parts;
        std::uint32_t first = 0;  // static ones: where its instances sit
        std::vector<std::pair<std::string, render::TextureId>> textures;  // per part, as last looked up
        const PlanarReflection* mirror = nullptr;  // set for its image in a glossy floor (parts upside down)
        const std::vector<ModelPart>* farParts = nullptr;  // its far form, if it has one
        const std::vector<ModelPart>* shadowParts = nullptr;  // what casts its shadow instead, if set
    };
    // Walks the scene for what it draws: static instances go into the frame once.
    void Gather(const Scene& scene);
    void AddInstances(Drawn& drawn);
    // The renderer's parts (upside down for a mirror image), and its far and shadow forms' if it
    // has them (an image casts nothing, so it has no shadow form).
    Drawn MakeDrawn(MeshRenderer& renderer, const PlanarReflection* mirror = nullptr);
    void BuildScene(const Scene& scene);
    void BuildUi(const std::vector<UiElement>& elements);
    void KeepForPointers(const Scene& scene, const std::vector<UiElement>& layout);
    void ApplyQuality();
    void AddText(const UiElement& e);
    const std::vector<ModelPart>& Mesh(const struct MeshSource& source, bool upsideDown = false);
    // The images of the renderers under each reflection's sources: the static ones join _static.
    void GatherImages();
    // A texture for a mesh's material (sprite or PNG), drawn once.
    const Texture& SpriteTexture(const std::string& sprite, Vec2 pixelSize);
    // Points `quad` at its sprite: a place in the UI atlas (drawn at a size that suits the quad),
    // or a PNG in colour's own texture. Left on the atlas's white patch when the sprite cannot be
    // drawn (a bad name is warned about once).
    void UiSprite(const std::string& sprite, render::UiQuad& quad);
    // Loads a PNG sprite: a grey one into the atlas, one in colour into a texture of its own, one
    // that cannot be drawn is warned about.
    void AddPng(const std::string& sprite);
    const render::Font* FontFor(bool bold);
    void TakeScreenshots();

    Engine* _engine;
    std::unique_ptr<Window> _window;
    std::unique_ptr<render::Renderer> _renderer;
    Vec2 _windowSize;
    Vec2 _drawableSize;
    render::Frame _frame;
    bool _sceneChanged = true;
    render::QualityLevel _level;
    render::AutoRenderScale _autoScale;
    std::uint64_t _staticVersion = 0;
    std::vector<Drawn> _static, _dynamic, _images;
    std::unordered_map<const Transform*, std::vector<std::size_t>> _staticAt;  // into _static
    std::uint64_t _poseSeen = 0;  // the scene's pose clock when static instances were last placed
    std::vector<const Light*> _lights;
    std::vector<const Projector*> _projectors;
    std::vector<const PlanarReflection*> _reflections;
    std::vector<std::uint64_t> _mirrorPoses;  // each reflection's world pose stamp when its images were placed
    std::vector<const ParticleSystem*> _particles;
    std::vector<const Camera*> _cameras;
    const RenderSettings* _settings = nullptr;
    RootCanvases _canvases;
    // Built meshes, [1] turned upside down for reflections.
    std::unordered_map<geometry::ShapeDesc, std::vector<ModelPart>, geometry::ShapeHash> _shapeMeshes[2];
    std::map<std::string, std::vector<ModelPart>> _modelMeshes[2];
    std::optional<render::MeshId> _unitBox[2];
    std::map<std::string, Texture> _textures;
    render::UiAtlas _atlas;
    bool _countDraws;
    std::map<std::string, Vec4> _slices;  // 9-slice insets of atlas sprites
    std::map<std::string, render::TextureId> _colourSprites;  // PNG sprites in colour, each its own texture
    std::set<std::string> _badSprites;                        // PNG sprites that cannot be drawn
    std::unordered_map<std::string, Result<render::SpriteDesc>> _spriteDescs;  // a failure: cannot be drawn
    // Regular and bold, read (or baked) on a thread while the window and GL start; the first
    // text waits for them.
    struct LoadedFonts {
        std::optional<render::Font> fonts[2];
        std::string errors[2];
    };
    std::future<LoadedFonts> _fontLoad;
    std::optional<render::Font> _fonts[2];
    std::string _fontErrors[2];
    bool _fontsTried[2] = {false, false};
    bool _paused = false;
    const Scene* _shownScene = nullptr;  // traced "first-frame" once per scene
    bool _warmingUp = true;
    struct Screenshot {
        double time;
        std::filesystem::path file;
    };
    std::vector<Screenshot> _screenshots;
};

}  // namespace platform
