/*
 * Runs the frame loop, switches scenes, and creates and destroys objects. Step drives one frame:
 * subsystems poll, posted functions run, time advances, then components get Start, Update and
 * LateUpdate, with routines resumed in between and drawing near the end. Destroy and LoadScene
 * only record a request; FinishFrame carries it out once no component list is being walked.
 * Components sit in flat lists and remember their slot, so leaving a list nulls an entry that
 * Compact removes later. BuildScene can run on a background thread, while Activate, which swaps
 * the scene in, is reached only from LoadFirstScene and FinishFrame.
 */
#include "platform/runtime/engine.h"

#include <fstream>
#include <future>
#include <sstream>

#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/scene_builder.h"

namespace platform {

// The result of a background build, waited for once.
struct SceneLoad::Built {
    // The scene is null when the build failed, and the strings then say why. get() empties the
    // future, so only FinishFrame may call it.
    std::future<std::pair<std::unique_ptr<Scene>, std::vector<std::string>>> future;
};

// Only the change from not allowed to allowed is traced; repeated calls with true add no event.
void SceneLoad::SetAllowSceneActivation(bool allow) {
    if (allow && !_allow && _engine) _engine->trace().Event(_engine->time(), "scene-activation-allowed " + _name);
    _allow = allow;
}

bool SceneLoad::isDone() const {
    // Waiting zero seconds polls without blocking. valid() comes first because waiting on a future
    // that has no state, as after get(), is undefined.
    return _built && _built->future.valid() &&
           _built->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}


Engine::Engine(const ComponentRegistry& registry, std::filesystem::path assets, EngineServices services)
    : _registry(&registry),
      _assets(std::move(assets)),
      _services(services),
      _templates(*this, _assets / "templates") {
    std::vector<std::string> errors;
    const std::string buildFile = (_assets / "scenes" / "build.json").string();
    const auto build = ReadJsonAsset(buildFile, errors);
    const nlohmann::json* list = build && build->is_object() && build->contains("scenes") ? &(*build)["scenes"] : nullptr;
    // When the file could not be read, neither branch runs and the list stays empty, leaving only
    // what ReadJsonAsset put into errors.
    if (build && (!list || !list->is_array() || list->empty())) {
        errors.push_back(buildFile + ": /scenes: expected a non-empty array of scene names");
    } else if (list) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const nlohmann::json& name = (*list)[i];
            // A name is a file name under scenes/: nothing that could leave the folder.
            if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
                name.get_ref<const std::string&>().find_first_of("/\\") != std::string::npos ||
                name.get_ref<const std::string&>().starts_with('.')) {
                errors.push_back(buildFile + ": /scenes/" + std::to_string(i) + ": expected a scene name");
            } else {
                _buildScenes.push_back(name.get<std::string>());
            }
        }
    }
    if (!errors.empty()) Fail(errors.front());
}

Engine::~Engine() {
    // The background task uses this engine's templates and registry, so it has to finish before
    // any member goes away.
    if (_pendingLoad && _pendingLoad->_built && _pendingLoad->_built->future.valid()) _pendingLoad->_built->future.wait();
    if (_active) _active->DestroyAll();
    _active.reset();
    if (_overlay) _overlay->DestroyAll();
}

Scene& Engine::overlay() {
    // Made on first use. It is started directly rather than through Activate, so scene switches
    // leave it alone; its index -1 is also what BuildIndexOf gives for a name outside the list.
    if (!_overlay) {
        _overlay = std::make_unique<Scene>(*this, "Overlay", -1);
        _overlay->Start();
    }
    return *_overlay;
}

void Engine::NoteDrawnChange() {
    for (const auto& s : _subsystems) s->DrawnChanged();
}

Subsystem& Engine::AddSubsystem(std::unique_ptr<Subsystem> subsystem) {
    // The order of adding is the order in which Step calls the subsystems. The returned reference
    // outlasts growth of the list, since the list holds pointers.
    return *_subsystems.emplace_back(std::move(subsystem));
}

int Engine::BuildIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < _buildScenes.size(); ++i)
        if (_buildScenes[i] == name) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<Scene> Engine::BuildScene(const std::string& name, std::vector<std::string>& errors) {
    const std::filesystem::path file = _assets / "scenes" / (name + ".json");
    // The caller's list may already hold messages, so failure means that the list grew, not that
    // it is non-empty.
    const std::size_t before = errors.size();
    const auto doc = ReadJsonAsset(file, errors);
    if (!doc) return nullptr;
    if (!doc->is_object() || !doc->contains("objects")) {
        errors.push_back(file.string() + ": /: a scene file holds {\"objects\": [...]}");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(*this, name, BuildIndexOf(name));
    BuildObjects({(*doc)["objects"], file.string(), "/objects", *scene, nullptr}, *_registry, _templates, errors);
    // Scene rules run only on a scene whose objects were all read without errors, so they need not
    // cope with half-built ones.
    if (errors.size() != before) return nullptr;
    std::vector<std::string> problems;
    for (const SceneCheck& rule : _registry->sceneRules()) rule(*scene, problems);
    for (const std::string& problem : problems) errors.push_back(file.string() + ": /objects: " + problem);
    if (errors.size() != before) return nullptr;
    return scene;
}

void Engine::LoadScene(const std::string& name) {
    if (BuildIndexOf(name) < 0) {
        log().Warning("Scene '" + name + "' is not in the build list");
        return;
    }
    trace().Event(_time, "scene-load-start " + name);
    // The switch waits for FinishFrame, so the calling component's scene survives the rest of the
    // frame. A second call in the same frame replaces the first name.
    _pendingImmediate = name;
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildScenes.size())) {
        log().Warning("No scene at build position " + std::to_string(buildIndex));
        return;
    }
    LoadScene(_buildScenes[static_cast<std::size_t>(buildIndex)]);
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    if (BuildIndexOf(name) < 0) {
        log().Warning("Scene '" + name + "' is not in the build list");
        return nullptr;
    }
    trace().Event(_time, "scene-load-start " + name);
    auto load = std::make_shared<SceneLoad>();
    load->_engine = this;
    load->_name = name;
    load->_built = std::make_shared<SceneLoad::Built>();
    load->_built->future = std::async(std::launch::async, [this, name] {
        std::vector<std::string> errors;
        auto scene = BuildScene(name, errors);
        return std::make_pair(std::move(scene), std::move(errors));
    });
    // A newer request replaces one still pending; that one is finished and dropped.
    if (_pendingLoad && _pendingLoad->_built->future.valid()) _pendingLoad->_built->future.wait();
    // A caller may still hold the replaced handle, but FinishFrame looks only at this one, so the
    // older scene never becomes active.
    _pendingLoad = load;
    return load;
}

bool Engine::LoadFirstScene(const std::string& name) {
    std::vector<std::string> errors;
    if (BuildIndexOf(name) < 0) errors.push_back("no scene named '" + name + "' in the build list");
    auto scene = errors.empty() ? BuildScene(name, errors) : nullptr;
    if (!scene) {
        Fail(errors.empty() ? "cannot load scene " + name : errors.front());
        return false;
    }
    trace().Event(_time, "scene-load-start " + name);
    Activate(std::move(scene));
    return true;
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    // Without a parent the object goes into the active scene, so one must exist by then.
    Scene& scene = parent ? parent->gameObject().scene() : *_active;
    GameObject& object = scene.CreateObject(std::move(name), parent);
    object.RefreshActive();
    return object;
}

GameObject& Engine::Instantiate(const ObjectTemplate& source, Transform* parent) {
    return Instantiate(source, Vec3{0.0f}, Quat{1.0f, 0.0f, 0.0f, 0.0f}, parent, false);
}

GameObject& Engine::Instantiate(const ObjectTemplate& source, const Vec3& position, const Quat& rotation,
                                Transform* parent) {
    return Instantiate(source, position, rotation, parent, true);
}

GameObject& Engine::Instantiate(const ObjectTemplate& source, Transform* parent, const nlohmann::json& parameters) {
    return Instantiate(source, Vec3{0.0f}, Quat{1.0f, 0.0f, 0.0f, 0.0f}, parent, false, &parameters);
}

GameObject& Engine::Instantiate(const ObjectTemplate& source, const Vec3& position, const Quat& rotation,
                                Transform* parent, bool placed, const nlohmann::json* parameters) {
    // The parent decides the scene: a template placed under an overlay object joins the overlay,
    // not the active scene.
    Scene& scene = parent ? parent->gameObject().scene() : *_active;
    std::vector<std::string> errors;
    std::optional<nlohmann::json> bound;
    if (parameters)
        bound = source.Bind(*parameters, [&](const std::string& path, const std::string& message) {
            errors.push_back(source.file().string() + ": parameters" + path + ": " + message);
        });
    const auto roots = BuildObjects({bound ? *bound : source.root(), source.file().string(), "/object", scene, parent},
                                    *_registry, _templates, errors);
    // Templates are checked when first loaded, so this only reports what changed on disk since.
    for (const std::string& e : errors) log().Warning(e);
    // A template that yields no object still gives the caller a valid reference, to an empty
    // object with the template's name. With several roots, only the first is placed, refreshed and
    // returned.
    GameObject& root = roots.empty() ? scene.CreateObject(source.name(), parent) : *roots.front();
    // Placed before RefreshActive, so whatever that call sets off already sees the final position.
    // Unplaced copies keep the transform the template gave them.
    if (placed) root.transform().SetPositionAndRotation(position, rotation);
    root.RefreshActive();
    return root;
}

void Engine::Destroy(GameObject& object) {
    // The mark is set at once but removal waits for FinishFrame, so pointers held during the frame
    // stay usable, and destroying an object twice queues it once.
    if (object.destroyed()) return;
    object.MarkDestroyed();
    _destroyQueue.emplace_back(&object);
}

void Engine::Post(std::function<void()> f) {
    // Other threads may call this; the function then runs on the thread that calls Step.
    std::lock_guard lock(_postMutex);
    _posted.push_back(std::move(f));
}

void Engine::Register(Component& c) {
    if (c._hooks & Component::HookUpdate) {
        // The slot lets Unregister find the entry without a search. Compact must renumber it
        // whenever entries move.
        c._updateSlot = _updaters.size();
        _updaters.push_back(&c);
    }
    if (c._hooks & Component::HookLateUpdate) {
        c._lateSlot = _lateUpdaters.size();
        _lateUpdaters.push_back(&c);
    }
}

void Engine::Unregister(Component& c) {
    // Entries are nulled, not erased, because RunStep or RunStarts may be walking the list by
    // index. Comparing the pointer keeps an outdated slot number from clearing another component's
    // entry.
    if (c._updateSlot < _updaters.size() && _updaters[c._updateSlot] == &c) _updaters[c._updateSlot] = nullptr;
    if (c._lateSlot < _lateUpdaters.size() && _lateUpdaters[c._lateSlot] == &c) _lateUpdaters[c._lateSlot] = nullptr;
    _compactNeeded = true;
    if (c._queuedForStart && c._startSlot < _startQueue.size() && _startQueue[c._startSlot] == &c)
        _startQueue[c._startSlot] = nullptr;
    c._queuedForStart = false;
}

void Engine::QueueStart(Component& c) {
    if (c._queuedForStart) return;
    c._queuedForStart = true;
    c._startSlot = _startQueue.size();
    _startQueue.push_back(&c);
}

void Engine::BroadcastPause(bool paused) {
    for (const auto& s : _subsystems) s->ApplicationPaused(paused);
    if (!_active) return;
    // Gathered before any call, so a handler that creates objects cannot disturb the walk over the
    // scene.
    std::vector<Component*> live;
    _active->Visit([&](GameObject& o) {
        for (const auto& c : o.components())
            if (c->_live) live.push_back(c.get());
        return true;
    });
    for (Component* c : live) c->OnApplicationPause(paused);
}

void Engine::RunStep(const std::vector<Component*>& list, void (Component::*step)()) {
    // By index and up to the current size: components created by a step wait for their first frame.
    const std::size_t n = list.size();
    // With three entries, a component added by the second becomes the fourth, but n stays 3.
    // Indexing also survives the list reallocating when it grows.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c && c->_live && c->_started) (c->*step)();
    }
}

void Engine::RunStarts() {
    // A first-frame step may create components; theirs run in this same pass.
    for (std::size_t i = 0; i < _startQueue.size(); ++i) {
        Component* c = _startQueue[i];
        if (!c) continue;
        // Cleared before Start runs, so the component may be queued again. One that is no longer
        // live is dropped here unstarted and needs a new QueueStart.
        c->_queuedForStart = false;
        if (c->_live && !c->_started) {
            c->_started = true;
            c->Start();
        }
    }
    _startQueue.clear();
}

void Engine::Step(float realSeconds) {
    for (const auto& s : _subsystems) s->Poll();
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(_postMutex);
        // Swapping keeps the lock short and lets a posted function call Post without deadlock;
        // what it posts runs in the next Step.
        posted.swap(_posted);
    }
    for (auto& f : posted) f();

    _time.Advance(realSeconds);
    for (const auto& s : _subsystems) s->Simulate(_time.deltaTime());
    RunStarts();
    RunStep(_updaters, &Component::Update);
    _routines.ResumeDue();
    RunStep(_lateUpdaters, &Component::LateUpdate);
    for (const auto& s : _subsystems) s->Draw();
    _routines.ResumeEndOfFrame();
    FinishFrame();
}

void Engine::Compact() {
    if (!_compactNeeded) return;
    // For example, [A, null, C] becomes [A, C] and C's slot goes from 2 to 1. This must not happen
    // while a step is walking the list.
    std::erase(_updaters, nullptr);
    for (std::size_t i = 0; i < _updaters.size(); ++i) _updaters[i]->_updateSlot = i;
    std::erase(_lateUpdaters, nullptr);
    for (std::size_t i = 0; i < _lateUpdaters.size(); ++i) _lateUpdaters[i]->_lateSlot = i;
    _compactNeeded = false;
}

void Engine::FinishFrame() {
    // Destroying may queue more (a destroyed step destroying others): drain.
    while (!_destroyQueue.empty()) {
        std::vector<Ref<GameObject>> queue;
        // The batch is moved out first, since DestroyNow may append to _destroyQueue and would
        // invalidate the loop. A Ref whose object has already gone gives null and is skipped.
        queue.swap(_destroyQueue);
        for (const Ref<GameObject>& ref : queue)
            if (GameObject* object = ref.get()) object->scene().DestroyNow(*object);
    }
    Compact();

    if (_pendingImmediate) {
        // The request is cleared before building, so a LoadScene made while the new scene starts
        // is kept for the next FinishFrame.
        const std::string name = *std::exchange(_pendingImmediate, std::nullopt);
        _pendingLoad.reset();  // an immediate load supersedes a background one
        std::vector<std::string> errors;
        if (auto scene = BuildScene(name, errors)) Activate(std::move(scene));
        else Fail(errors.front());
        return;
    }
    if (_pendingLoad && _pendingLoad->_allow) {
        // Waits for the build if it is not done yet: activation then happens at the same
        // frame in every run, whatever the machine's speed.
        auto load = std::exchange(_pendingLoad, nullptr);
        auto [scene, errors] = load->_built->future.get();
        // On failure the old scene stays active while the application is told to quit.
        if (scene) Activate(std::move(scene));
        else Fail(errors.front());
    }
}

void Engine::Activate(std::unique_ptr<Scene> next) {
    if (_active) {
        // Subsystems are told while the old scene's objects still exist, so they can let go of
        // them.
        for (const auto& s : _subsystems) s->SceneUnloading(*_active);
        _active->DestroyAll();
        _active.reset();
        Compact();
    }
    // Set before Start, so code run by it that creates objects without a parent puts them in the
    // new scene.
    _active = std::move(next);
    trace().Event(_time, "scene-active " + _active->name());
    _active->Start();
}

void Engine::Fail(std::string message) {
    // The first message is kept, since later failures are often consequences of it.
    if (!_fatalError) _fatalError = std::move(message);
    app().Quit(2);
}

}  // namespace platform
