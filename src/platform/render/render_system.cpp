/*
 * Turns the active scene and its UI into one render::Frame and has the renderer draw it. When the
 * scene changes, Gather collects its components and places the static instances at the front of
 * the mesh list; BuildScene then rewrites only static entries that moved and appends the moving
 * ones afresh for each drawn frame. UI quads from the scene and the overlay are added next, and
 * get their atlas texture once the atlas is synced. The gathered lists hold bare pointers into the
 * scene, so SceneUnloading has to empty them before its objects go.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/ext/matrix_transform.hpp>

#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/components.h"
#include "platform/render/effects.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gltf_loader.h"
#include "platform/render/null_renderer.h"
#include "platform/render/png_io.h"
#include "platform/render/quality.h"
#include "platform/render/reflection.h"
#include "platform/render/sprites.h"
#include "platform/system/system.h"
#include "platform/ui/layout.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// Whether every pixel that shows is grey: the UI atlas keeps such an image whole.
bool IsGrey(const render::Image& image) {
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const std::uint8_t* p = &image.rgba[i];
        // Fully transparent pixels are passed over, since their colour never shows. An image
        // without pixels counts as grey.
        if (p[3] != 0 && (p[0] != p[1] || p[1] != p[2])) return false;
    }
    return true;
}

// Without mirror images a glossy floor is a plain one: nothing is under it to show through.
render::Material ToRender(const Material& m, render::TextureId texture, bool mirrors) {
    render::Material out;
    out.color = m.color;
    if (m.mirror && !mirrors) out.color.a = 1.0f;
    out.texture = texture;
    out.textureOffset = m.textureOffset;
    out.textureScale = m.textureScale;
    out.emissive = Vec3(m.emissive);
    out.gloss = std::clamp(m.gloss, 0.0f, 1.0f);
    out.windows = m.windows;
    // Decided after the mirror case above has had its say: a mirror floor made opaque there is
    // also drawn as Opaque. The limit sits just under 1, so an alpha of 0.9995 still counts as
    // solid.
    out.blend = out.color.a < 0.999f ? render::Blend::Alpha : render::Blend::Opaque;
    out.mirror = m.mirror && mirrors;
    return out;
}

// Where the sun sits on screen, for the light shafts: far along the direction it shines from.
Vec2 SunOnScreen(const render::Camera& camera, const Vec3& sunDirection, float aspect) {
    const Vec3 far = camera.position - glm::normalize(sunDirection) * camera.farPlane * 0.5f;
    const Vec4 clip = render::ProjectionMatrix(camera, aspect) * render::ViewMatrix(camera) * Vec4(far, 1.0f);
    // With w at or below zero the point is not in front of the camera, and dividing would give a
    // false or infinite position. A fixed spot outside the 0 to 1 screen range is used instead.
    if (clip.w <= 0.0f) return {0.5f, 1.2f};
    // The division by w gives -1 to 1 across the screen, which is moved to 0 to 1: -0.5 becomes
    // 0.25.
    return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f};
}

// The game's own font, with the glyphs the build baked beside it; a bake of its own goes
// to the user's cache should those be missing or stale. Else none, with where it was looked for.
std::optional<render::Font> LoadFont(const std::filesystem::path& assets, bool bold, std::string& error) {
    error.clear();
    for (const auto& file : sys::FontFiles(assets, bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")) {
        std::string why;
        if (auto font = render::Font::Load(file, why, {file.parent_path(), sys::CacheDir()})) return font;
        // Each candidate that fails adds its reason, so the final message covers every place
        // tried.
        error += (error.empty() ? "" : "; ") + why;
    }
    return std::nullopt;
}

}  // namespace

RenderSystem::RenderSystem(Engine& engine, const DisplayOptions& options)
    : _engine(&engine),
      _windowSize(static_cast<float>(options.width), static_cast<float>(options.height)),
      _atlas(!options.headless),
      _countDraws(options.countDraws) {
    // A headless run stops here with no window and no font load under way. Other methods test
    // `_window` to tell the two kinds of run apart, and FontFor tests whether the future is valid.
    if (options.headless) {
        _renderer = std::make_unique<render::NullRenderer>();
        _drawableSize = _windowSize;
        return;
    }
    // Only windows draw text; the fonts need no GL, so they load while the window opens.
    _fontLoad = std::async(std::launch::async, [assets = engine.assets()] {
        // Runs on another thread, so it works on its own copy of the assets path and touches no
        // member. Slot 1 is bold and slot 0 regular, the same numbering FontFor uses.
        LoadedFonts loaded;
        for (int i = 0; i < 2; ++i) loaded.fonts[i] = LoadFont(assets, i == 1, loaded.errors[i]);
        return loaded;
    });
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.fullscreen = options.fullscreen;
    _window = std::make_unique<Window>(windowOptions);
    _renderer = std::make_unique<render::GlRenderer>();
    // The size asked for is replaced by the one the window really got. The drawable size is kept
    // apart because it can differ from the window size on high-density displays.
    _windowSize = Vec2(_window->Size());
    _drawableSize = Vec2(_window->DrawableSize());
    if (Input* input = engine.subsystem<Input>()) input->SetWindowSize(_windowSize);
}

// The renderer's GL objects go before the window's context.
RenderSystem::~RenderSystem() { _renderer.reset(); }

// Queues a picture for the first drawn frame at or after `time`. While the queue holds anything,
// Draw also draws in headless runs and does not skip a frame whose scene is about to be replaced.
void RenderSystem::RequestScreenshot(double time, std::filesystem::path file) {
    _screenshots.push_back({time, std::move(file)});
}

bool RenderSystem::screenshotsPending() const { return !_screenshots.empty(); }

void RenderSystem::Poll() {
    if (!_window) return;
    const WindowEvents& events = _window->PollEvents();
    Input* input = _engine->subsystem<Input>();
    for (const SDL_Event& e : events.events) {
        if (input) input->Feed(e);
        // Key repeats are ignored, so holding F11 switches the mode once rather than back and
        // forth.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) _window->ToggleFullscreen();
    }
    if (events.quitRequested) _engine->app().Quit();
    // Both sizes are read again together, because layout works in window units and drawing in
    // drawable pixels; AddText and BuildUi scale by their ratio.
    if (events.resized) {
        _windowSize = Vec2(_window->Size());
        _drawableSize = Vec2(_window->DrawableSize());
        if (input) input->SetWindowSize(_windowSize);
    }
    const bool pause = events.focusLost || events.minimized;
    const bool resume = events.focusGained || events.restored;
    // Only a change of state is broadcast, so losing focus and then being minimised pauses once.
    // The flag is set within the argument, before the broadcast runs. If one poll brings both
    // kinds of event, a running game pauses and a paused one resumes.
    if (pause && !_paused) _engine->BroadcastPause(_paused = true);
    else if (resume && _paused) _engine->BroadcastPause(_paused = false);
}

// Gives the uploaded parts of a shape or model, building them at the first request; upside-down
// copies have caches of their own. Drawn keeps the address of the returned list, so the cache
// containers must not move their elements when they grow.
const std::vector<RenderSystem::ModelPart>& RenderSystem::Mesh(const MeshSource& source, bool upsideDown) {
    const auto upload = [&](const geometry::MeshData& mesh) {
        return _renderer->UploadMesh(upsideDown ? render::UpsideDown(mesh) : mesh);
    };
    if (source.desc) {
        // The flag serves as the index: 0 for upright meshes, 1 for upside-down ones.
        auto& cache = _shapeMeshes[upsideDown];
        auto it = cache.find(*source.desc);
        if (it != cache.end()) return it->second;
        std::vector<ModelPart> parts;
        if (const auto* box = std::get_if<geometry::BoxShape>(&*source.desc)) {
            // Every box is the one unit box, scaled: boxes of any size then share an instanced draw.
            auto& unitBox = _unitBox[upsideDown];
            if (!unitBox) unitBox = upload(geometry::BuildShape(geometry::BoxShape{Vec3{1.0f}}));
            // The box's size goes into the part's transform, so a 2 by 1 by 4 box is the unit mesh
            // scaled by those numbers. The last value marks the part as a solid box, which
            // AddInstances reads to let it occlude.
            parts.push_back({*unitBox, Color{1.0f}, glm::scale(Mat4{1.0f}, box->size), true});
        } else {
            parts.push_back({upload(geometry::BuildShape(*source.desc)), Color{1.0f}, Mat4{1.0f}});
        }
        return cache.emplace(*source.desc, std::move(parts)).first->second;
    }
    auto& cache = _modelMeshes[upsideDown];
    auto it = cache.find(source.model);
    if (it != cache.end()) return it->second;
    std::vector<ModelPart> parts;
    if (auto model = render::LoadGltf(_engine->assets() / source.model))
        for (const auto& part : model->parts) parts.push_back({upload(part.mesh), part.baseColor, part.transform});
    else if (!upsideDown) _engine->log().Warning("Cannot load model " + source.model + ": " + model.error());
    // A model that failed to load is stored too, as an empty list, so it is neither read nor
    // reported again. The upside-down request stays silent because images are gathered from
    // renderers whose upright mesh was asked for before.
    return cache.emplace(source.model, std::move(parts)).first->second;
}

const RenderSystem::Texture& RenderSystem::SpriteTexture(const std::string& sprite, Vec2 pixelSize) {
    // Code-drawn shapes are drawn at the size they show (rounded to 8 px steps), PNGs as they are.
    const bool shape = sprite.rfind("shape:", 0) == 0 || sprite.starts_with('{');
    // A request for 100 by 30 pixels becomes 104 by 32. The clamp keeps each side between 8 and
    // 1024.
    Vec2 size = glm::clamp(glm::ceil(pixelSize / 8.0f) * 8.0f, Vec2{8.0f}, Vec2{1024.0f});
    std::string key = sprite;
    // The rounded size becomes part of the key, so one shape shown at two size steps gets two
    // textures. Text that already names a size is left alone and has a single entry.
    if (shape && sprite.find("size:") == std::string::npos) key += " size:" + std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    Texture texture;
    render::Image image;
    std::string error;
    if (shape) {
        const nlohmann::json text = key.starts_with('{') ? nlohmann::json::parse(key, nullptr, false) : nlohmann::json(key);
        if (auto desc = render::ParseSpriteDesc(text)) {
            // Headless runs count draws but never look at pixels.
            if (_window) image = render::DrawSprite(*desc);
            if (auto slice = render::SliceInsets(*desc))
                texture.slice = {slice->left, slice->top, slice->right, slice->bottom};
            texture.size = {desc->width, desc->height};
        } else {
            error = desc.error();
        }
    } else if (sprite.find("..") == std::string::npos && _window) {
        if (auto png = render::LoadPng(_engine->assets() / "sprites" / sprite)) image = std::move(*png);
        else error = png.error();
        texture.size = {image.width, image.height};
    }
    if (!error.empty()) _engine->log().Warning("Sprite " + sprite + ": " + error);
    // Reached after a failure as well: the empty image is uploaded and cached under the key, so
    // the warning above is logged once and not at each lookup.
    texture.id = _renderer->UploadTexture(image, true, false);
    return _textures.emplace(key, texture).first->second;
}

// Loads a PNG for the UI and files it in one of three places: a coloured image gets its own
// texture, a grey one goes into the atlas, and one that failed or found no room goes into the bad
// list. UiSprite checks all three before calling, so each name is tried once.
void RenderSystem::AddPng(const std::string& sprite) {
    std::string error;
    render::Image image;
    if (sprite.find("..") == std::string::npos) {
        if (auto png = render::LoadPng(_engine->assets() / "sprites" / sprite)) image = std::move(*png);
        else error = png.error();
    }
    if (!image.Empty() && !IsGrey(image)) {
        _colourSprites.emplace(sprite, _renderer->UploadTexture(image, true, false));
    } else if (image.Empty() || !_atlas.Add(sprite, image, {image.width, image.height})) {
        _badSprites.insert(sprite);
        _engine->log().Warning("Sprite " + sprite + ": " + (error.empty() ? "does not fit the UI atlas" : error));
    }
}

// Fills in where a quad samples its sprite. Atlas sprites set only `uv` and leave `texture` unset
// for Draw to fill; coloured PNGs set both. If the sprite can't be had, the quad keeps the white
// area BuildUi gave it and shows as a plain coloured box.
void RenderSystem::UiSprite(const std::string& sprite, render::UiQuad& quad) {
    const bool shape = sprite.rfind("shape:", 0) == 0 || sprite.starts_with('{');
    if (!shape) {
        // A PNG under assets/sprites, at its own size, loaded the first time it is named.
        if (!_atlas.Find(sprite) && !_colourSprites.contains(sprite) && !_badSprites.contains(sprite)) AddPng(sprite);
        if (const auto* region = _atlas.Find(sprite)) {
            quad.uv = region->uv;
        } else if (const auto own = _colourSprites.find(sprite); own != _colourSprites.end()) {
            quad.texture = own->second;
            quad.uv = {0.0f, 0.0f, 1.0f, 1.0f};
        }
        return;
    }
    const Vec2 pixelSize{quad.rect.width, quad.rect.height};
    // The UI names the same few sprites every frame: each text is parsed once.
    auto parsed = _spriteDescs.find(sprite);
    if (parsed == _spriteDescs.end()) {
        const nlohmann::json text =
            sprite.starts_with('{') ? nlohmann::json::parse(sprite, nullptr, false) : nlohmann::json(sprite);
        // The result is stored even when parsing failed, so bad text is reported once and
        // afterwards leaves by the return below.
        parsed = _spriteDescs.emplace(sprite, render::ParseSpriteDesc(text)).first;
        if (!parsed->second) _engine->log().Warning("Sprite " + sprite + ": " + parsed->second.error());
    }
    if (!parsed->second) return;
    // A copy, because the size set below depends on this quad while the cached description serves
    // every use of the same text.
    std::optional<render::SpriteDesc> desc = *parsed->second;
    if (desc->shape == render::SpriteShape::RoundedBox) {
        // Drawn just big enough for its corners; nine-slicing stretches the middle.
        const int side = static_cast<int>(std::ceil(std::max(desc->radius, desc->border) * 2.0f)) + 8;
        desc->width = desc->height = side;
    } else {
        // Sides go up in steps of 16, from 16 to 256, so an element that grows smoothly needs few
        // atlas entries. A quad of 100 by 30 uses a 112 by 32 drawing.
        const Vec2 size = glm::clamp(glm::ceil(pixelSize / 16.0f) * 16.0f, Vec2{16.0f}, Vec2{256.0f});
        desc->width = static_cast<int>(size.x);
        desc->height = static_cast<int>(size.y);
    }
    // The key is made from the resolved values and not the sprite's text, so two texts that come
    // to the same shape, size, radius and border share one region. It must be built after the size
    // is settled above.
    const std::string key = "shape:" + std::to_string(static_cast<int>(desc->shape)) + " " +
                            std::to_string(desc->width) + "x" + std::to_string(desc->height) + " r" +
                            std::to_string(desc->radius) + " b" + std::to_string(desc->border);
    const auto* region = _atlas.Find(key);
    if (!region) {
        // Without a window nothing is rasterised, but the region is still requested at its proper
        // size.
        region = _atlas.Add(key, _window ? render::DrawSprite(*desc) : render::Image{}, {desc->width, desc->height});
        const auto insets = render::SliceInsets(*desc);
        // Zero insets stand for a shape that is not nine-sliced. They are stored beside the region
        // because later frames find the region by key and skip this block.
        _slices[key] = insets ? Vec4(insets->left, insets->top, insets->right, insets->bottom) : Vec4{0.0f};
    }
    if (!region) return;
    quad.uv = region->uv;
    quad.sliceInsets = _slices[key];
}

const render::Font* RenderSystem::FontFor(bool bold) {
    const int i = bold ? 1 : 0;
    // The first call for either weight waits here until both fonts have loaded. get() leaves the
    // future invalid, so the results are moved over once.
    if (_fontLoad.valid()) {
        LoadedFonts loaded = _fontLoad.get();
        for (int k = 0; k < 2; ++k) {
            _fonts[k] = std::move(loaded.fonts[k]);
            _fontErrors[k] = std::move(loaded.errors[k]);
        }
    }
    // Each weight is settled once: its atlas is taken out of the font a single time, and a missing
    // font is reported a single time however many texts ask for it.
    if (!_fontsTried[i]) {
        _fontsTried[i] = true;
        const std::string& error = _fontErrors[i];
        if (_fonts[i]) {
            // The glyphs live on in the UI atlas only.
            const render::Image atlas = _fonts[i]->TakeAtlas();
            if (!_atlas.Add(bold ? "font:bold" : "font:regular", atlas, {atlas.width, atlas.height})) _fonts[i].reset();
        }
        if (!_fonts[i]) _engine->log().Warning("No font for text: " + error);
    }
    return _fonts[i] ? &*_fonts[i] : nullptr;
}

// Rebuilds the lists of what the scene draws from its active objects and enabled components, then
// places the static instances. Draw calls it only when `_sceneChanged` is set; between calls the
// lists keep pointers, and BuildScene reads current values through them.
void RenderSystem::Gather(const Scene& scene) {
    _sceneChanged = false;
    _static.clear();
    _dynamic.clear();
    _lights.clear();
    _projectors.clear();
    _reflections.clear();
    _particles.clear();
    _cameras.clear();
    _settings = nullptr;
    scene.Visit([&](GameObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get()); mesh && !mesh->mesh.empty()) {
                (mesh->isStatic ? _static : _dynamic).push_back(MakeDrawn(*mesh));
            } else if (const auto* light = dynamic_cast<const Light*>(c.get())) {
                _lights.push_back(light);
            } else if (const auto* projector = dynamic_cast<const Projector*>(c.get())) {
                _projectors.push_back(projector);
            } else if (const auto* reflection = dynamic_cast<const PlanarReflection*>(c.get())) {
                // With mirrors off no reflection is collected, so no images are made; ToRender
                // makes the floors opaque under the same setting.
                if (_level.mirrors) _reflections.push_back(reflection);
            } else if (const auto* particles = dynamic_cast<const ParticleSystem*>(c.get())) {
                _particles.push_back(particles);
            } else if (const auto* camera = dynamic_cast<const Camera*>(c.get())) {
                _cameras.push_back(camera);
            } else if (const auto* settings = dynamic_cast<const RenderSettings*>(c.get()); settings && !_settings) {
                // The first enabled settings component found is the one used, and later ones are
                // ignored.
                _settings = settings;
            }
        }
        return true;
    });
    _canvases = RootCanvasesOf(scene);
    // Has to come after the walk, whose lists it searches, and before the placing below, because
    // it adds the images of static renderers to `_static`.
    GatherImages();
    _frame.meshes.clear();
    // Zero while the static part is being placed, which makes AddInstances append rather than
    // overwrite.
    _frame.staticCount = 0;
    _staticAt.clear();
    for (std::size_t i = 0; i < _static.size(); ++i) {
        // Remembers where this entry's instances begin, so a later move can rewrite them in place.
        _static[i].first = static_cast<std::uint32_t>(_frame.meshes.size());
        // One transform can have several entries, such as a renderer and its mirror image, so a
        // list of indices is kept for it.
        _staticAt[&_static[i].renderer->transform()].push_back(i);
        AddInstances(_static[i]);
    }
    // Read after placing, so BuildScene's search for moved transforms starts from the poses just
    // used.
    _poseSeen = scene.poseClock();
    _frame.staticCount = static_cast<std::uint32_t>(_frame.meshes.size());
    _frame.staticVersion = ++_staticVersion;
}

// Images of static renderers are static too: placed once, after the static renderers, and again
// when their source or their mirror moves.
void RenderSystem::GatherImages() {
    _images.clear();
    _mirrorPoses.clear();
    // Kept apart until the loops end: adding to `_static` while walking it would invalidate the
    // iteration, and a second reflection could then pick up images as if they were originals.
    std::vector<Drawn> still;
    for (const PlanarReflection* reflection : _reflections) {
        // Kept in step with `_reflections`, since BuildScene compares the two by index.
        _mirrorPoses.push_back(reflection->transform().worldPoseStamp());
        for (const Ref<GameObject>& source : reflection->sources) {
            if (!source) continue;
            const Transform* root = &source->transform();
            // Walks up the parents from a renderer; the source object itself counts as being under
            // the source.
            const auto under = [root](const Transform* t) {
                for (; t; t = t->parent())
                    if (t == root) return true;
                return false;
            };
            for (const std::vector<Drawn>* list : {&_static, &_dynamic})
                for (const Drawn& drawn : *list)
                    if (under(&drawn.renderer->transform()))
                        (drawn.renderer->isStatic ? still : _images)
                            .push_back(MakeDrawn(*drawn.renderer, reflection));
        }
    }
    _static.insert(_static.end(), std::make_move_iterator(still.begin()), std::make_move_iterator(still.end()));
}

// Resolves a renderer's meshes into a record that AddInstances can place. With a mirror given, the
// near and far forms are the upside-down copies and no shadow form is looked up, as images cast
// none.
RenderSystem::Drawn RenderSystem::MakeDrawn(MeshRenderer& renderer, const PlanarReflection* mirror) {
    const bool upsideDown = mirror != nullptr;
    Drawn drawn{&renderer, &Mesh(renderer.mesh, upsideDown), 0, {}, mirror};
    if (renderer.farDistance > 0.0f && !renderer.farMesh.empty()) drawn.farParts = &Mesh(renderer.farMesh, upsideDown);
    // A shadow form that fails to load leaves the drawn parts casting.
    if (!mirror && renderer.castShadows && !renderer.shadowMesh.empty())
        if (const auto& parts = Mesh(renderer.shadowMesh); !parts.empty()) drawn.shadowParts = &parts;
    return drawn;
}

// Appends the renderer's instances, or rewrites them in place for a static one already placed.
// A far form's parts follow the near ones; each form draws on its own side of farDistance. A
// shadow form's parts come last, cast only.
void RenderSystem::AddInstances(Drawn& drawn) {
    const MeshRenderer& mesh = *drawn.renderer;
    const Mat4 world = mesh.transform().localToWorldMatrix();
    enum Form { Near, Far, Shadow };
    const std::array<const std::vector<ModelPart>*, 3> forms{drawn.parts, drawn.farParts, drawn.shadowParts};
    const std::array<const MeshSource*, 3> sources{&mesh.mesh, &mesh.farMesh, &mesh.shadowMesh};
    // Shadow parts are left out of the count because they carry no texture and so need no slot in
    // the texture cache.
    const std::size_t drawnCount = drawn.parts->size() + (drawn.farParts ? drawn.farParts->size() : 0);
    // Every part of the object gets this one centre, so its parts change between near and far form
    // together. An image uses the mirrored position: an origin at height 3 over a plane at 1 gives
    // a centre at -1.
    const Vec3 centre(drawn.mirror ? render::MirroredWorld(world, drawn.mirror->height())[3] : world[3]);
    std::size_t at = drawn.first;
    // True only after Gather has set the static count. Rewriting relies on the same parts yielding
    // instances as when they were placed, since each one takes the next slot in order.
    const bool inPlace = mesh.isStatic && at < _frame.staticCount;
    drawn.textures.resize(drawnCount);
    std::size_t n = 0;  // parts of the drawn forms so far
    for (const Form form : {Near, Far, Shadow}) {
        if (!forms[form]) continue;
        for (std::size_t i = 0; i < forms[form]->size(); ++i) {
            const ModelPart& part = (*forms[form])[i];
            const Material* material = drawn.renderer->material(static_cast<int>(i));
            // A part without a material of its own uses the first one. With neither there is
            // nothing to draw, and the part takes no slot.
            if (!material) material = drawn.renderer->material(0);
            if (!material) continue;
            render::TextureId texture;
            if (form != Shadow) {
                // Looked up again only when the material's texture changed.
                auto& [name, id] = drawn.textures[n++];
                if (name != material->texture || (!id && !name.empty())) {
                    name = material->texture;
                    id = name.empty() ? render::TextureId{} : SpriteTexture(name, {256, 256}).id;
                }
                texture = id;
            }
            // The part's transform applies first, so a box is scaled before it is placed in the
            // world. When there is a shadow form, it alone casts and the drawn parts do not.
            render::MeshInstance instance{part.mesh, world * part.transform, ToRender(*material, texture, _level.mirrors),
                                          mesh.castShadows && (form == Shadow || !drawn.shadowParts), mesh.isStatic};
            instance.shadowOnly = form == Shadow;
            instance.occludes = part.solidBox && !drawn.mirror && form != Shadow;
            // A model's parts bring colours from their file, which the material's colour
            // multiplies. Built shapes have no such colour.
            if (!sources[form]->model.empty()) instance.material.color *= part.baseColor;
            // The same distance ends the near form and begins the far one: at 30, near parts have
            // `lodTo` 30 and far parts `lodFrom` 30. Without a far form neither limit is set.
            if (drawn.farParts && form != Shadow) {
                instance.lodCentre = centre;
                (form == Far ? instance.lodFrom : instance.lodTo) = mesh.farDistance;
            }
            if (drawn.mirror) {
                // An image below the floor: solid (the floor over it is what lets it through), tinted,
                // casting no shadow.
                const Vec3 tint(drawn.mirror->tint);
                // Applied to the finished matrix, part transform included, because UpsideDown
                // flipped each part in its own space.
                instance.world = render::MirroredWorld(instance.world, drawn.mirror->height());
                instance.material.color = Vec4(Vec3(instance.material.color) * tint, 1.0f);
                instance.material.emissive *= tint;
                instance.material.blend = render::Blend::Opaque;
                instance.material.mirror = false;
                instance.castsShadow = false;
            }
            if (inPlace) _frame.meshes[at++] = instance;
            else _frame.meshes.push_back(instance);
        }
    }
}

// Brings the gathered scene up to date for this frame. Static instances are repaired where
// something moved, while moving meshes, lights, particles and cameras are filled in again from
// their components.
void RenderSystem::BuildScene(const Scene& scene) {
    // Checked again here because the component may have been switched off since it was gathered;
    // the frame then goes back to the defaults.
    if (_settings && _settings->enabled()) {
        _frame.ambient = Vec3(_settings->ambient);
        _frame.fog = {_settings->fog, Vec3(_settings->fogColor), _settings->fogStart, _settings->fogEnd};
        _frame.occlusion = _settings->occlusionCulling;
    } else {
        _frame.ambient = render::Frame{}.ambient;
        _frame.fog = {};
        _frame.occlusion = true;
    }
    // A static renderer that moved after all is placed again.
    scene.ForEachMovedSince(_poseSeen, [&](Transform& t) {
        const auto it = _staticAt.find(&t);
        if (it == _staticAt.end()) return;
        // Covers the renderer and its static images alike, because both are listed under the
        // original's transform.
        for (const std::size_t i : it->second) AddInstances(_static[i]);
        _frame.staticVersion = ++_staticVersion;
    });
    _poseSeen = scene.poseClock();
    // A mirror that moved places its static images again.
    for (std::size_t r = 0; r < _reflections.size(); ++r) {
        const std::uint64_t pose = _reflections[r]->transform().worldPoseStamp();
        // An unchanged stamp means the images are still in the right place, which spares the pass
        // over all static entries.
        if (pose == _mirrorPoses[r]) continue;
        _mirrorPoses[r] = pose;
        for (Drawn& drawn : _static)
            if (drawn.mirror == _reflections[r]) {
                AddInstances(drawn);
                _frame.staticVersion = ++_staticVersion;
            }
    }
    // Cuts off the moving instances of the last frame and keeps the static block. Without this,
    // the appends below would pile up from frame to frame.
    _frame.meshes.resize(_frame.staticCount);
    for (Drawn& drawn : _dynamic) AddInstances(drawn);
    for (Drawn& drawn : _images) AddInstances(drawn);

    // Filled before the cameras, because their light shafts are positioned from this direction.
    // The first gathered light acts as the sun, and with no lights the default one stays.
    _frame.sun = {};
    if (!_lights.empty()) {
        const Light& light = *_lights.front();
        _frame.sun.direction = light.transform().forward();
        _frame.sun.color = Vec3(light.color);
        _frame.sun.intensity = light.intensity;
        // Both the light and the quality preset must allow shadows; a map size of 0 turns them
        // off.
        _frame.sun.shadows = light.shadows && _level.shadowMapSize > 0;
    }
    _frame.projectors.clear();
    for (const Projector* projector : _projectors) {
        render::Projector p;
        p.world = projector->transform().localToWorldMatrix();
        p.size = projector->size;
        p.color = projector->material.color;
        _frame.projectors.push_back(p);
    }
    _frame.particles.clear();
    for (const ParticleSystem* particles : _particles) {
        if (!particles->particleCount()) continue;
        render::ParticleSystem system;
        system.blend = particles->additive ? render::Blend::Additive : render::Blend::Alpha;
        for (const auto& p : particles->particles()) {
            // The share of its life a particle has used: age 1 of a lifetime of 4 gives 0.25, so a
            // size going from 2 to 0 is drawn at 1.5. The small minimum avoids dividing by a
            // lifetime of zero.
            const float t = std::clamp(p.age / std::max(particles->lifetime, 1e-3f), 0.0f, 1.0f);
            system.particles.push_back({p.position, glm::mix(particles->startSize, particles->endSize, t),
                                        glm::mix(particles->startColor, particles->endColor, t)});
        }
        _frame.particles.push_back(std::move(system));
    }
    _frame.cameras.clear();
    // The minimum of 1 keeps a drawable of no height from causing a division by zero.
    const float aspect = _drawableSize.x / std::max(_drawableSize.y, 1.0f);
    for (const Camera* camera : _cameras) {
        const Transform& t = camera->gameObject().transform();
        render::Camera view;
        view.position = t.position();
        view.rotation = t.rotation();
        view.verticalFovDegrees = camera->fieldOfView;
        view.nearPlane = camera->nearClipPlane;
        view.farPlane = camera->farClipPlane;
        view.viewport = {camera->viewport.x, camera->viewport.y, camera->viewport.z, camera->viewport.w};
        view.clearColor = camera->backgroundColor;
        view.depth = camera->depth;
        // An effect counts when the component is there, is enabled and the preset allows effects.
        // The null test comes first, as a camera need not have one.
        const auto on = [&](const auto* effect) { return effect && effect->enabled() && _level.postEffects; };
        if (const auto* bloom = camera->gameObject().GetComponent<BloomEffect>(); on(bloom))
            view.bloom = {true, bloom->strength, bloom->threshold};
        if (const auto* shafts = camera->gameObject().GetComponent<LightShaftsEffect>(); on(shafts))
            view.lightShafts = {true, SunOnScreen(view, _frame.sun.direction, aspect), shafts->strength};
        _frame.cameras.push_back(view);
    }
}

// Lays the text out in drawable pixels and adds one quad per glyph, so glyphs are sized for the
// real resolution rather than scaled up afterwards.
void RenderSystem::AddText(const UiElement& e) {
    if (!_window || e.text.empty()) return;  // headless runs lay out no glyphs
    const render::Font* font = FontFor(e.bold);
    if (!font) return;
    // Drawable pixels per window unit: a window 1280 wide with a drawable of 2560 gives 2. The
    // horizontal ratio is used for both axes.
    const float toDrawable = _drawableSize.x / std::max(_windowSize.x, 1.0f);
    render::TextStyle style;
    style.size = e.fontSize * toDrawable;
    style.box = Vec2(e.rect.width, e.rect.height) * toDrawable;
    style.wrap = e.wrap;
    const int a = static_cast<int>(e.alignment);
    // The alignment number counts through three columns row by row, so 5 means column 2 of row 1.
    style.horizontal = static_cast<render::HorizontalAlign>(a % 3);
    style.vertical = static_cast<render::VerticalAlign>(a / 3);
    const Vec2 origin = Vec2(e.rect.x, e.rect.y) * toDrawable;
    Color color = e.color;
    color.a *= e.alpha;
    if (e.disabled) color = Color(Vec3(color) * 0.6f, color.a * 0.7f);
    // Find can be dereferenced directly here, because FontFor gives a font only when its glyphs
    // were added to the atlas under this very name.
    const render::Rect area = _atlas.Find(e.bold ? "font:bold" : "font:regular")->uv;
    for (const render::GlyphQuad& g : font->Layout(e.text, style)) {
        render::UiQuad quad;
        quad.rect = {origin.x + g.min.x, origin.y + g.min.y, g.max.x - g.min.x, g.max.y - g.min.y};
        // Glyph coordinates run over the font's own image and are moved into its atlas region.
        // With a region starting at 0.5 and 0.25 wide, a glyph at 0.4 ends up at 0.6.
        quad.uv = {area.x + g.uvMin.x * area.width, area.y + g.uvMin.y * area.height,
                   (g.uvMax.x - g.uvMin.x) * area.width, (g.uvMax.y - g.uvMin.y) * area.height};
        quad.color = color;
        quad.sdf = true;
        _frame.ui.push_back(quad);
    }
}

// Appends quads to the frame in the order of the elements and does not clear the list, so a
// scene's UI and the overlay's can follow one another.
void RenderSystem::BuildUi(const std::vector<UiElement>& elements) {
    const float toDrawable = _drawableSize.x / std::max(_windowSize.x, 1.0f);
    for (const UiElement& e : elements) {
        if (e.alpha <= 0.0f) continue;
        if (e.kind == UiElementKind::Text) {
            AddText(e);
            continue;
        }
        render::UiQuad quad;
        quad.rect = {e.rect.x * toDrawable, e.rect.y * toDrawable, e.rect.width * toDrawable, e.rect.height * toDrawable};
        Color color = e.color;
        color.a *= e.alpha;
        if (e.pressed) color = Color(Vec3(color) * 0.8f, color.a);
        // Applied on top of the pressed shade. A full channel of 1.0 becomes 0.4 * 1.0 + 0.6 * 0.5
        // = 0.7, so colours fade towards grey.
        if (e.disabled) color = Color(glm::mix(Vec3(color), Vec3(0.5f), 0.6f), color.a * 0.8f);
        quad.color = color;
        // The default that makes an element without a sprite a plain coloured box; UiSprite
        // replaces it when it finds the sprite.
        quad.uv = _atlas.white();
        if (!e.sprite.empty()) UiSprite(e.sprite, quad);
        if (e.fillMethod == FillMethod::Radial) quad.radialFill = std::clamp(e.fill, 0.0f, 1.0f);
        else if (e.fillMethod == FillMethod::Horizontal) {
            const float f = std::clamp(e.fill, 0.0f, 1.0f);
            // The fill cuts the quad and does not squeeze it: at 0.25, a bar 200 pixels wide shows
            // its left 50 with the sprite unscaled.
            quad.clip = render::Rect{quad.rect.x, quad.rect.y, quad.rect.width * f, quad.rect.height};
        }
        // Only the fractional part matters, and floor keeps it positive: an offset of -0.25 gives
        // 0.75.
        const float shift = e.textureOffset.x - std::floor(e.textureOffset.x);
        // A horizontal fill already uses the quad's one clip rectangle, so such an element is
        // drawn once, without wrapping.
        if (shift == 0.0f || quad.clip) {
            _frame.ui.push_back(quad);
            continue;
        }
        // A sliding texture wraps round: the same sprite twice, side by side, cut to the image.
        const render::Rect area = quad.rect;
        quad.clip = area;
        // For an image at x 100, 200 wide and shifted by 0.25, the copies start at 50 and 250. Cut
        // to the range 100 to 300, they cover it without a gap.
        quad.rect.x = area.x - shift * area.width;
        _frame.ui.push_back(quad);
        quad.rect.x += area.width;
        _frame.ui.push_back(quad);
    }
}

// The stored preset, read each frame drawn so the settings apply at once. Mirror images come and
// go with the gathered scene, so a change of them gathers it again.
void RenderSystem::ApplyQuality() {
    // Draw calls this before it tests `_sceneChanged`, so a change of mirrors is gathered within
    // the same frame. The level stored here is also what ToRender and BuildScene consult.
    const render::Quality quality = render::QualityFromStored(
        _engine->prefs().GetInt(render::kQualityKey, static_cast<int>(render::kDefaultQuality)));
    render::QualityLevel level = render::LevelOf(quality);
    // Frame durations are fed in only under Auto; the other presets keep their fixed scale and
    // leave the measuring untouched.
    if (quality == render::Quality::Auto) level.renderScale = _autoScale.Frame(_engine->time().unscaledDeltaTime());
    if (level.mirrors != _level.mirrors) _sceneChanged = true;
    _level = level;
    _frame.renderScale = level.renderScale;
    _frame.shadowMapSize = level.shadowMapSize;
}

// Drawn, and handed to the next frame's pointers, which hit what is on screen.
void RenderSystem::KeepForPointers(const Scene& scene, const std::vector<UiElement>& layout) {
    // Adds the quads whether or not any input exists; only the handover depends on there being
    // pointers. The layout is passed on in window units, along with the window size it was made
    // for.
    BuildUi(layout);
    if (Input* input = _engine->subsystem<Input>(); input && input->hasPointers())
        input->eventSystem().KeepLayout(scene, layout, _windowSize);
}

// Makes one frame: quality, scene, overlay, atlas, then rendering, pictures and the swap. Each
// step uses what the ones before it left in `_frame`.
void RenderSystem::Draw() {
    const Scene* scene = _engine->activeScene();
    // Once the first frame is on screen: the shader variants a 3D scene needs are built in
    // frames of the splash rather than in the first frame of the garage.
    if (_window && _shownScene && _warmingUp) _warmingUp = _renderer->WarmUp();
    // A frame whose scene is replaced at its end would be on screen for no time: a window skips
    // it, and the next frame, the new scene's first, comes that much sooner. Runs that take
    // pictures draw every frame.
    const bool replaced = _window && _screenshots.empty() && _engine->sceneSwitchDue();
    // A headless run has nothing to show, so it builds a frame only when draws are being counted
    // or a picture is waiting.
    if (!replaced && (_window || _countDraws || !_screenshots.empty())) {
        _frame.size = glm::ivec2(_drawableSize);
        // Emptied once here, since the scene and then the overlay both append to it.
        _frame.ui.clear();
        ApplyQuality();
        if (scene) {
            if (_sceneChanged) Gather(*scene);
            BuildScene(*scene);
            KeepForPointers(*scene, LayoutUi(_canvases, _windowSize));
        } else {
            // With no scene, the whole frame is reset so that no mesh or light of an earlier one
            // is drawn; the overlay can still add its UI below.
            _frame = render::Frame{};
            _frame.size = glm::ivec2(_drawableSize);
        }
        if (const Scene* overlay = _engine->overlayIfMade()) KeepForPointers(*overlay, LayoutUi(*overlay, _windowSize));
        // UI quads sample the one atlas (but PNGs in colour); upload it once it has all this
        // frame added.
        const render::UiAtlas::Synced atlas = _atlas.Sync(*_renderer);
        for (render::UiQuad& quad : _frame.ui) {
            // A quad that already has a texture is a coloured PNG with coordinates of its own. The
            // others were laid out before the atlas was synced, so they get its texture and
            // vertical scale only now.
            if (quad.texture) continue;
            quad.texture = atlas.texture;
            quad.uv.y *= atlas.vScale;
            quad.uv.height *= atlas.vScale;
        }
        _renderer->Render(_frame);
        // Taken before the swap, because the contents of the back buffer are not defined after it.
        TakeScreenshots();
        if (_window) _window->SwapBuffers();
    }
    // Outside the drawing block, so headless runs that draw nothing also record a scene's first
    // frame. The automatic render scale starts watching again from here.
    if (scene && scene != _shownScene) {
        _shownScene = scene;
        _autoScale.SceneStarted();
        _engine->trace().Event(_engine->time(), "first-frame " + scene->name());
    }
}

void RenderSystem::SceneUnloading(Scene& scene) {
    // A later scene might be created at the same address; with the old pointer kept, Draw would
    // take it for one already shown.
    if (&scene == _shownScene) _shownScene = nullptr;
    // Nothing of the old scene may be touched again.
    _sceneChanged = true;
    // These lists and maps hold addresses of the scene's objects, or indices into such lists.
    // Uploaded meshes and textures belong to no scene and stay cached.
    _static.clear();
    _staticAt.clear();
    _canvases.clear();
    _dynamic.clear();
    _images.clear();
    _lights.clear();
    _projectors.clear();
    _reflections.clear();
    _mirrorPoses.clear();
    _particles.clear();
    _cameras.clear();
    _settings = nullptr;
}

RenderSystem::MemoryUse RenderSystem::memory() const {
    MemoryUse use{_renderer->Memory()};
    // A font counts only once FontFor has taken it over from the loading thread.
    for (const auto& font : _fonts)
        if (font) use.fonts += font->MemoryBytes();
    return use;
}

void RenderSystem::TakeScreenshots() {
    const double now = _engine->time().time();
    std::erase_if(_screenshots, [&](const Screenshot& s) {
        // The tiny allowance lets a frame count as on time when summed frame times fall just short
        // through rounding.
        if (now + 1e-9 < s.time) return false;
        // A picture that can't be saved is reported and still taken off the queue, so one bad path
        // does not keep screenshotsPending true for ever.
        if (const auto saved = render::SavePng(_renderer->ReadPixels(), s.file); !saved)
            _engine->log().Warning("Cannot write screenshot " + s.file.string() + ": " + saved.error());
        return true;
    });
}

}  // namespace platform
