#pragma once
// Animator: named states whose clips drive float fields of components over
// game time, triggers that switch states, and events at a time of a clip that
// call bound operations.
//
//   {"type": "Animator", "initial": "Idle",
//    "triggers": [{"trigger": "SceneClosing", "state": "Closing"}],
//    "states": [{"name": "Idle"},
//               {"name": "Closing", "length": 0.5, "next": "Closed",
//                "curves": [{"target": "/Fade", "component": "CanvasGroup", "field": "alpha",
//                            "keys": [[0, 0], [0.5, 1]]}],
//                "events": [{"time": 0.5, "call": [{"target": "/SceneTransition", ...}]}]},
//               {"name": "Closed"}]}
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/registry.h"
#include "platform/runtime/wired_event.h"

namespace platform {

// One float field of one component, keyed over the clip's time.
struct AnimationCurve {
    Ref<Component> target;
    const FieldInfo* field = nullptr;
    std::vector<Vec2> keys;  // (time, value), ordered by time

    float Evaluate(float time) const;
};

struct AnimationEvent {
    float time = 0.0f;
    WiredEvent call;
    static void Reflect(StructBuilder<AnimationEvent>& type);
};

struct AnimatorState {
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::string next;  // entered when a clip that does not loop ends; empty: hold the last frame
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;
    static void Reflect(StructBuilder<AnimatorState>& type);
};

struct AnimatorTrigger {
    std::string trigger;
    std::string state;
    static void Reflect(StructBuilder<AnimatorTrigger>& type);
};

class Animator : public Component {
public:
    static constexpr std::string_view TypeName = "Animator";
    static void Reflect(TypeBuilder<Animator>& type);

    // Set until a transition uses it, as an engine's animator does.
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger) { _setTriggers.erase(trigger); }
    void Play(const std::string& state);
    // The default clip: `defaultState`, or the initial state when that is empty. Lets a clip
    // that must not run at load (a pick-up flash) be played without naming it.
    void Play();
    const std::string& currentState() const;
    // In its initial state with no trigger waiting: nothing is playing or about to.
    bool Resting() const;
    float stateTime() const { return _time; }

    void Awake() override;
    void Update() override;

private:
    const AnimatorState* Find(const std::string& name) const;
    void Enter(const AnimatorState* state);
    void Apply(float from, float to);

    std::string _initial;
    std::string _defaultState;
    std::vector<AnimatorState> _states;
    std::vector<AnimatorTrigger> _triggers;

    const AnimatorState* _current = nullptr;
    float _time = 0.0f;
    bool _entered = false;  // events at time 0 fire on the first update in a state
    std::set<std::string, std::less<>> _setTriggers;
};

}  // namespace platform
