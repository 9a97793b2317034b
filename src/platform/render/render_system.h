#pragma once
// The display: the window (or none, headless), the renderer, and each frame's
// picture built from the active scene's cameras, lights, mesh renderers,
// projectors, particles and UI. Window events go to Input and become quit,
// pause and resume; F11 toggles full screen.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_atlas.h"
#include "platform/runtime/engine.h"

namespace platform {

class Window;
struct UiElement;

struct DisplayOptions {
    bool headless = true;  // no window and no GPU: a renderer that only counts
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
    bool hasWindow() const { return _window != nullptr; }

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
    };
    void BuildScene(const Scene& scene);
    void BuildUi(const Scene& scene);
    void AddText(const UiElement& e);
    const std::vector<ModelPart>& Mesh(const struct MeshSource& source);
    // A texture for a mesh's material (sprite or PNG), drawn once.
    const Texture& SpriteTexture(const std::string& sprite, Vec2 pixelSize);
    // A sprite's place in the UI atlas, drawn at a size that suits `pixelSize`; null when
    // it cannot be drawn (a bad name is warned about once).
    const render::UiAtlas::Region* UiSprite(const std::string& sprite, Vec2 pixelSize, Vec4& slice);
    const render::Font* FontFor(bool bold);
    void TakeScreenshots();

    Engine* _engine;
    std::unique_ptr<Window> _window;
    std::unique_ptr<render::Renderer> _renderer;
    Vec2 _windowSize;
    Vec2 _drawableSize;
    render::Frame _frame;
    std::map<std::string, std::vector<ModelPart>> _meshes;
    std::map<std::string, Texture> _textures;
    render::UiAtlas _atlas;
    std::map<std::string, Vec4> _slices;  // 9-slice insets of atlas sprites
    std::optional<render::Font> _fonts[2];
    bool _fontsTried[2] = {false, false};
    bool _paused = false;
    const Scene* _shownScene = nullptr;  // traced "first-frame" once per scene
    struct Screenshot {
        double time;
        std::filesystem::path file;
    };
    std::vector<Screenshot> _screenshots;
};

}  // namespace platform
