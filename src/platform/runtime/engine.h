#pragma once
// The engine: the frame loop, the scene manager and the services components use.
//
// One frame, in order:
//   1. poll devices; scripted input; continuations posted to the main thread
//   2. advance the clocks
//   3. fixed physics steps and their contact notifications (subsystems)
//   4. first-frame steps of components that have not had one, in creation order
//   5. every-frame steps
//   6. routines whose wait is over
//   7. late steps
//   8. draw (subsystems)
//   9. routines waiting for the end of the frame
//  10. deferred destruction; then a pending scene replaces the active one
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/object.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/scene.h"
#include "platform/runtime/templates.h"
#include "platform/runtime/time.h"
#include "platform/runtime/trace.h"

namespace platform {

class Application;
class Log;
class PreferenceStore;

// A device or system the frame loop drives (window and input, physics, renderer).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void Poll() {}                // step 1
    virtual void Simulate(float) {}       // step 3, with the frame's game seconds
    virtual void Draw() {}                // step 8
    virtual void SceneUnloading(Scene&) {}
    virtual void DrawnChanged() {}  // a component that draws was enabled or disabled
    virtual void ApplicationPaused(bool) {}  // with the components' pause notification
};

// A scene loading in the background. The engine activates it at the end of a
// frame once loading is done and `allowSceneActivation` is set.
class SceneLoad {
public:
    bool allowSceneActivation() const { return _allow; }
    void SetAllowSceneActivation(bool allow);
    const std::string& sceneName() const { return _name; }
    // Whether the background build has finished (activation still waits for the flag).
    bool isDone() const;

private:
    friend class Engine;
    struct Built;
    Engine* _engine = nullptr;
    std::string _name;
    bool _allow = true;
    std::shared_ptr<Built> _built;
};

struct EngineServices {
    Log& log;
    PreferenceStore& prefs;
    Application& app;
    Trace& trace;
};

class Engine {
public:
    Engine(const ComponentRegistry& registry, std::filesystem::path assets, EngineServices services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- services
    const ComponentRegistry& registry() const { return *_registry; }
    TemplateLibrary& templates() { return _templates; }
    const std::filesystem::path& assets() const { return _assets; }
    Time& time() { return _time; }
    const Time& time() const { return _time; }
    RoutineScheduler& routines() { return _routines; }
    Log& log() const { return _services.log; }
    PreferenceStore& prefs() const { return _services.prefs; }
    Application& app() const { return _services.app; }
    Trace& trace() const { return _services.trace; }
    template <class T>
    T* subsystem() const;
    Subsystem& AddSubsystem(std::unique_ptr<Subsystem> subsystem);
    // What the scenes draw changed (a camera, light, mesh or canvas was enabled or disabled):
    // tells the subsystems, so the one that draws gathers it again.
    void NoteDrawnChange();
    // Game state that outlives scenes but not the engine (which transition a switch goes
    // through, ...): one T per engine, value-initialised on first use. A new engine, as each
    // test makes, starts with none.
    template <class T>
    T& state();

    // --- scenes; the build list is assets/scenes/build.json
    const std::vector<std::string>& buildScenes() const { return _buildScenes; }
    Scene* activeScene() const { return _active.get(); }
    // Loads at once: the scene replaces the active one at the end of this frame.
    void LoadScene(const std::string& name);
    void LoadScene(int buildIndex);
    // Starts loading in the background; replaces any load still pending.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    // Loads and activates before the first frame (start-up, tests); false when it failed.
    bool LoadFirstScene(const std::string& name);
    // Whether another scene replaces the active one at the end of this frame.
    bool sceneSwitchDue() const { return _pendingImmediate || (_pendingLoad && _pendingLoad->_allow); }
    // Builds a scene file without running it; problems go to `errors`.
    std::unique_ptr<Scene> BuildScene(const std::string& name, std::vector<std::string>& errors);
    // A live UI scene that scene switches leave alone, drawn above the active scene (an ad
    // plays over a switch); made on first use.
    Scene& overlay();
    Scene* overlayIfMade() const { return _overlay.get(); }

    // --- objects
    // A new, live object in the active scene (or under `parent`).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    GameObject& Instantiate(const ObjectTemplate& source, Transform* parent = nullptr);
    // With values for the template's parameters ({"level": 3}); wrong ones are warned of and
    // the defaults used.
    GameObject& Instantiate(const ObjectTemplate& source, Transform* parent, const nlohmann::json& parameters);
    GameObject& Instantiate(const ObjectTemplate& source, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    // Deferred to the end of the frame.
    void Destroy(GameObject& object);

    // --- frames
    void Step(float realSeconds);
    // Runs `f` on the main thread at the start of the next frame; thread-safe.
    void Post(std::function<void()> f);
    // A scene file that could not be loaded stops the game with this message.
    const std::optional<std::string>& fatalError() const { return _fatalError; }

    // Lifecycle bookkeeping for components (called by the runtime).
    void Register(Component& c);
    void Unregister(Component& c);
    void QueueStart(Component& c);
    void BroadcastPause(bool paused);

private:
    friend class SceneLoad;
    int BuildIndexOf(const std::string& name) const;
    GameObject& Instantiate(const ObjectTemplate& source, const Vec3& position, const Quat& rotation,
                            Transform* parent, bool placed, const nlohmann::json* parameters = nullptr);
    void RunStarts();
    static void RunStep(const std::vector<Component*>& list, void (Component::*step)());
    void Compact();
    void FinishFrame();
    void Activate(std::unique_ptr<Scene> next);
    void Fail(std::string message);

    const ComponentRegistry* _registry;
    std::filesystem::path _assets;
    EngineServices _services;
    Time _time;
    RoutineScheduler _routines{_time};
    TemplateLibrary _templates;
    std::vector<std::string> _buildScenes;
    std::vector<std::unique_ptr<Subsystem>> _subsystems;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _state;

    std::unique_ptr<Scene> _active;
    std::unique_ptr<Scene> _overlay;
    std::shared_ptr<SceneLoad> _pendingLoad;
    std::optional<std::string> _pendingImmediate;

    // Components with an every-frame or late step, in creation order; null slots are
    // compacted at the end of the frame.
    std::vector<Component*> _updaters;
    std::vector<Component*> _lateUpdaters;
    std::vector<Component*> _startQueue;
    std::vector<Ref<GameObject>> _destroyQueue;
    bool _compactNeeded = false;

    std::mutex _postMutex;
    std::vector<std::function<void()>> _posted;
    std::optional<std::string> _fatalError;
};

template <class T>
T* Engine::subsystem() const {
    for (const auto& s : _subsystems)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

template <class T>
T& Engine::state() {
    std::shared_ptr<void>& slot = _state[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace platform
