/*
 * Runs calls that were wired up in data, and converts them from and to JSON. Reading a Binding
 * turns names into a target component, its type and an operation, with an argument of the kind
 * that operation takes, so that Invoke needs no lookup by name. A set operation marks a binding as
 * fully read, and reading a WiredEvent keeps only those.
 */
#include "platform/runtime/wired_event.h"

namespace platform {

void Binding::Invoke() const {
    if (Component* c = target.get(); c && operation) operation->invoke(*c, arg);
}

void WiredEvent::Invoke() const {
    // A call may change the list's owner; iterate over a copy of what was bound.
    const std::vector<Binding> calls = _bindings;
    for (const Binding& b : calls) b.Invoke();
}

// The result holds the alternative that matches `kind` even when no value is given: 0, 0.0, false
// or an empty text. An operation thus gets the type of argument it declares.
OperationArg ReadOperationArg(ArgKind kind, const Json* value, ReadContext& ctx) {
    switch (kind) {
        case ArgKind::None:
            if (value) ctx.Error("this operation takes no argument");
            return std::monostate{};
        case ArgKind::Int: {
            int v = 0;
            if (value) Codec<int>::Read(*value, v, ctx);
            return v;
        }
        case ArgKind::Float: {
            float v = 0.0f;
            if (value) Codec<float>::Read(*value, v, ctx);
            return v;
        }
        case ArgKind::Bool: {
            bool v = false;
            if (value) Codec<bool>::Read(*value, v, ctx);
            return v;
        }
        case ArgKind::Text: {
            std::string v;
            if (value) Codec<std::string>::Read(*value, v, ctx);
            return v;
        }
    }
    return std::monostate{};
}

// An exact type match wins wherever it stands; otherwise the first component of a derived type is
// returned, or null. Asked for a base type on an object holding a derived component and then a
// base one, it returns the second.
Component* FindComponentOfType(const GameObject& object, const TypeInfo& type) {
    Component* derived = nullptr;
    for (const auto& c : object.components()) {
        if (!type.isInstance(*c)) continue;
        if (std::type_index(typeid(*c)) == type.cppType) return c.get();
        if (!derived) derived = c.get();
    }
    return derived;
}

void Codec<Binding>::Read(const Json& v, Binding& out, ReadContext& ctx) {
    if (!v.is_object() || !v.contains("target") || !v.contains("component") || !v.contains("operation")) {
        ctx.Error("a call names \"target\", \"component\" and \"operation\"");
        return;
    }
    for (const auto& [key, value] : v.items())
        if (key != "target" && key != "component" && key != "operation" && key != "arg") {
            auto scope = ctx.At(key);
            ctx.Error("unknown key");
        }
    Ref<GameObject> object;
    {
        auto scope = ctx.At("target");
        Codec<Ref<GameObject>>::Read(v["target"], object, ctx);
    }
    std::string typeName, operationName;
    {
        auto scope = ctx.At("component");
        Codec<std::string>::Read(v["component"], typeName, ctx);
    }
    {
        auto scope = ctx.At("operation");
        Codec<std::string>::Read(v["operation"], operationName, ctx);
    }
    const TypeInfo* type = ctx.registry().Find(typeName);
    if (!type) {
        auto scope = ctx.At("component");
        ctx.Error("unknown component type " + typeName);
        return;
    }
    const OperationInfo* operation = type->FindOperation(operationName);
    if (!operation) {
        auto scope = ctx.At("operation");
        ctx.Error(type->name + " has no bindable operation " + operationName);
        return;
    }
    {
        // Read before the target is checked, so a bad argument is reported even when the target
        // was not found.
        auto scope = ctx.At("arg");
        out.arg = ReadOperationArg(operation->arg, v.contains("arg") ? &v["arg"] : nullptr, ctx);
    }
    if (!object) return;
    Component* target = FindComponentOfType(*object, *type);
    if (!target) {
        auto scope = ctx.At("component");
        ctx.Error("object " + object->Path() + " has no " + type->name);
        return;
    }
    // Set together and only after the checks above, so a binding whose operation is set by this
    // method also has its target and type.
    out.target = target;
    out.type = type;
    out.operation = operation;
}

Json Codec<Binding>::Write(const Binding& b) {
    Json call = {{"target", detail::PathOf(b.target ? &b.target->gameObject() : nullptr)},
                 {"component", b.type ? b.type->name : ""},
                 {"operation", b.operation ? b.operation->name : ""}};
    // "arg" is left out for an operation without an argument, because reading reports an error
    // when one is present.
    std::visit(
        [&](const auto& a) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) call["arg"] = a;
        },
        b.arg);
    return call;
}

void Codec<WiredEvent>::Read(const Json& v, WiredEvent& out, ReadContext& ctx) {
    std::vector<Binding> calls;
    Codec<std::vector<Binding>>::Read(v, calls, ctx);
    // The event is replaced, not extended: calls bound earlier are dropped even when the new list
    // is empty.
    out = WiredEvent{};
    for (Binding& b : calls)
        if (b.operation) out.Add(std::move(b));
}

Json Codec<WiredEvent>::Write(const WiredEvent& e) { return Codec<std::vector<Binding>>::Write(e.bindings()); }

}  // namespace platform
