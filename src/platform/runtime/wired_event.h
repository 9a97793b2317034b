#pragma once
// WiredEvent: a list of calls bound in scene data, each naming a target
// component and one of its registered operations, with an optional argument:
//   [{"target": "/Loader", "component": "SceneLoader", "operation": "LoadTraffic"},
//    {"target": "/Canvas/Rate", "component": "Star", "operation": "SendNumber", "arg": 3}]
// Code only invokes it; a call whose target is gone is skipped.
#include <vector>

#include "platform/runtime/registry.h"

namespace platform {

struct Binding {
    Ref<Component> target;
    const TypeInfo* type = nullptr;
    const OperationInfo* operation = nullptr;
    OperationArg arg;

    void Invoke() const;
};

class WiredEvent {
public:
    void Invoke() const;
    bool empty() const { return _bindings.empty(); }
    void Add(Binding binding) { _bindings.push_back(std::move(binding)); }
    const std::vector<Binding>& bindings() const { return _bindings; }

private:
    std::vector<Binding> _bindings;
};

// Reads an argument of the given kind; absent means the kind's default.
OperationArg ReadOperationArg(ArgKind kind, const Json* value, ReadContext& ctx);
// Finds the component of `type` on `object`, exact type first, then derived ones.
Component* FindComponentOfType(const GameObject& object, const TypeInfo& type);

template <>
struct Codec<Binding> {
    static void Read(const Json& v, Binding& out, ReadContext& ctx);
    static Json Write(const Binding& b);
};

template <>
struct Codec<WiredEvent> {
    static void Read(const Json& v, WiredEvent& out, ReadContext& ctx);
    static Json Write(const WiredEvent& e);
};

}  // namespace platform
