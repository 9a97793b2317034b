/*
 * Reads animator states from scene data and plays the current one, writing curve values straight
 * into float fields of other components and invoking wired calls as their times pass. SetTrigger
 * only stores a name; Update uses at most one stored trigger, moves the clock and hands Apply the
 * span of time to cover. Play switches state at once through Enter, but the new pose waits for the
 * next Apply. _current points into _states, so that vector must not be resized or reassigned while
 * a state is held.
 */
#include "platform/animation/animator.h"

#include <algorithm>

#include "platform/runtime/engine.h"

namespace platform {

// Read by hand because a field name means nothing until the component type has been looked up. A
// failed lookup returns before target is set, and Apply skips a curve without a target.
template <>
struct Codec<AnimationCurve> {
    static void Read(const Json& v, AnimationCurve& out, ReadContext& ctx) {
        if (!v.is_object() || !v.contains("target") || !v.contains("component") || !v.contains("field") ||
            !v.contains("keys")) {
            ctx.Error("a curve names \"target\", \"component\", \"field\" and \"keys\"");
            return;
        }
        Ref<GameObject> object;
        std::string typeName, fieldName;
        {
            auto scope = ctx.At("target");
            Codec<Ref<GameObject>>::Read(v["target"], object, ctx);
        }
        {
            auto scope = ctx.At("component");
            Codec<std::string>::Read(v["component"], typeName, ctx);
        }
        {
            auto scope = ctx.At("field");
            Codec<std::string>::Read(v["field"], fieldName, ctx);
        }
        {
            auto scope = ctx.At("keys");
            Codec<std::vector<Vec2>>::Read(v["keys"], out.keys, ctx);
            // Equal times pass, so a curve can jump; the binary search in Evaluate relies on this
            // order.
            if (!std::is_sorted(out.keys.begin(), out.keys.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; }))
                ctx.Error("keys must be ordered by time");
        }
        const TypeInfo* type = ctx.registry().Find(typeName);
        if (!type) {
            auto scope = ctx.At("component");
            ctx.Error("unknown component type " + typeName);
            return;
        }
        out.field = type->FindField(fieldName);
        // Apply writes through floatRef without checking it, so a field lacking one is refused
        // here.
        if (!out.field || !out.field->floatRef) {
            auto scope = ctx.At("field");
            ctx.Error(type->name + " has no number field " + fieldName);
            return;
        }
        if (!object) return;
        out.target = FindComponentOfType(*object, *type);
        if (!out.target) {
            auto scope = ctx.At("component");
            ctx.Error("object " + object->Path() + " has no " + type->name);
        }
    }
    static Json Write(const AnimationCurve& c) {
        return {{"target", detail::PathOf(c.target ? &c.target->gameObject() : nullptr)},
                {"field", c.field ? c.field->name : ""},
                {"keys", Codec<std::vector<Vec2>>::Write(c.keys)}};
    }
};

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().x) return keys.front().y;
    if (time >= keys.back().x) return keys.back().y;
    // Finds the first key later than time. The returns above rule out both ends, so the keys on
    // either side exist. With keys (0, 0) and (0.5, 1), time 0.25 gives 0 + 1 * 0.25 / 0.5 = 0.5.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, Vec2 k) { return t < k.x; });
    const Vec2 a = *(after - 1);
    const Vec2 b = *after;
    return b.x > a.x ? a.y + (b.y - a.y) * (time - a.x) / (b.x - a.x) : b.y;
}

void AnimationEvent::Reflect(StructBuilder<AnimationEvent>& type) {
    type.Field("time", &AnimationEvent::time).Field("call", &AnimationEvent::call);
}

void AnimatorState::Reflect(StructBuilder<AnimatorState>& type) {
    type.Field("name", &AnimatorState::name)
        .Field("length", &AnimatorState::length)
        .Field("loop", &AnimatorState::loop)
        .Field("next", &AnimatorState::next)
        .Field("curves", &AnimatorState::curves)
        .Field("events", &AnimatorState::events);
}

void AnimatorTrigger::Reflect(StructBuilder<AnimatorTrigger>& type) {
    type.Field("trigger", &AnimatorTrigger::trigger).Field("state", &AnimatorTrigger::state);
}

void Animator::Reflect(TypeBuilder<Animator>& type) {
    type.Field("initial", &Animator::_initial)
        .Field("defaultState", &Animator::_defaultState)
        .Field("states", &Animator::_states)
        .Field("triggers", &Animator::_triggers)
        .Operation("SetTrigger", &Animator::SetTrigger)
        .Operation("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play));
}

const AnimatorState* Animator::Find(const std::string& name) const {
    for (const AnimatorState& s : _states)
        if (s.name == name) return &s;
    return nullptr;
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return _current ? _current->name : none;
}

// A trigger that no entry of _triggers names is not used up by Update, so it keeps this false
// until ResetTrigger removes it.
bool Animator::Resting() const { return _setTriggers.empty() && currentState() == _initial; }

void Animator::Awake() { Enter(Find(_initial)); }

void Animator::SetTrigger(const std::string& trigger) {
    engine().trace().Event(engine().time(), "animator-trigger " + gameObject().Path() + " " + trigger);
    _setTriggers.insert(trigger);
}

void Animator::Play(const std::string& state) {
    if (const AnimatorState* s = Find(state)) Enter(s);
}

void Animator::Play() { Play(_defaultState.empty() ? _initial : _defaultState); }

// Entering the state that already plays restarts it from time 0.
void Animator::Enter(const AnimatorState* state) {
    _current = state;
    _time = 0.0f;
    _entered = true;
}

void Animator::Update() {
    // The order of _triggers decides which waiting trigger goes first, not the order they were set
    // in. The others wait for later updates.
    for (const AnimatorTrigger& t : _triggers) {
        auto it = _setTriggers.find(t.trigger);
        if (it == _setTriggers.end()) continue;
        _setTriggers.erase(it);
        if (const AnimatorState* s = Find(t.state)) Enter(s);
        break;
    }
    if (!_current) return;
    // Apply leaves out events at `from` itself, so a fresh state starts below zero to include
    // those at time 0.
    const float from = _entered ? -1.0f : _time;
    _entered = false;
    float to = _time + engine().time().deltaTime();
    // With length 1, _time 0.9 and a step of 0.2, `to` is 1.1: the first Apply covers 0.9 to 1,
    // the second starts the clip again and covers up to 0.1.
    if (_current->loop && _current->length > 0.0f && to > _current->length) {
        Apply(from, _current->length);
        to = std::fmod(to, _current->length);
        Apply(-1.0f, to);
        _time = to;
        return;
    }
    _time = std::min(to, _current->length);
    // Curves and events may enter another state (an event calling Play); stop at that.
    const AnimatorState* state = _current;
    Apply(from, _time);
    if (_current == state && !_current->loop && to >= _current->length && !_current->next.empty())
        if (const AnimatorState* next = Find(_current->next)) {
            // Time left over is dropped: a 0.5 second clip that reaches 0.53 starts the next one
            // at 0. Its first pose is written in this same update, and clearing _entered keeps its
            // time 0 events from firing again.
            Enter(next);
            Apply(-1.0f, 0.0f);
            _entered = false;
        }
}

// Sets every curve at `to` and fires the events in (from, to].
void Animator::Apply(float from, float to) {
    const AnimatorState* state = _current;
    // Curves go first, so an event's call sees the fields as they are at `to`. A held last frame
    // is rewritten on every update, over whatever else set those fields.
    for (const AnimationCurve& c : state->curves)
        if (Component* target = c.target.get()) *c.field->floatRef(*target) = c.Evaluate(to);
    for (const AnimationEvent& e : state->events) {
        if (e.time > from && e.time <= to) e.call.Invoke();
        if (_current != state) return;
    }
}

}  // namespace platform
