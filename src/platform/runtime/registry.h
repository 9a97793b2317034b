#pragma once
// The component registry: each component class registers its type name, its
// fields and its bindable operations once, next to the class:
//
//   class SceneLoader : public platform::Component {
//   public:
//       static constexpr std::string_view TypeName = "Kelvaro::Scenes::SceneLoader";
//       static void Reflect(platform::TypeBuilder<SceneLoader>& type) {
//           type.Operation("LoadLevels", &SceneLoader::LoadLevels);
//       }
//   };
//   registry.Add<SceneLoader>();
//
// Scene data sets fields by name and binds events to operations by name.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <sstream>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/codec.h"
#include "platform/runtime/object.h"

namespace platform {

using Json = nlohmann::json;

// The argument of a bound operation.
using OperationArg = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, Text };

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, ReadContext&)> read;
    std::function<Json(const Component&)> write;
    std::function<float*(Component&)> floatRef;  // set for float fields, so animators can drive them
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OperationArg&)> invoke;
};

struct TypeInfo {
    std::string name;       // "Kelvaro::Scenes::SceneLoader"
    std::string shortName;  // "SceneLoader"
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* FindField(std::string_view field) const;
    const OperationInfo* FindOperation(std::string_view operation) const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info, const class ComponentRegistry& registry) : _info(&info), _registry(&registry) {}

    // Inherits the fields and operations of an already registered base class.
    template <class B>
    TypeBuilder& Base();

    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo field{std::move(name), {}, {}, {}};
        field.read = [member](Component& c, const Json& value, ReadContext& ctx) {
            Codec<M>::Read(value, static_cast<T&>(c).*member, ctx);
        };
        field.write = [member](const Component& c) { return Codec<M>::Write(static_cast<const T&>(c).*member); };
        if constexpr (std::is_same_v<M, float>)
            field.floatRef = [member](Component& c) { return &(static_cast<T&>(c).*member); };
        Replace(_info->fields, std::move(field));
        return *this;
    }

    // A number field with the physical range its value must lie in (a mass above nothing, a
    // field of view short of a half turn): a value outside is refused with the range, so the
    // scene names the object and the field rather than the game running on nonsense.
    template <class M, class C>
        requires std::is_arithmetic_v<M>
    TypeBuilder& Field(std::string name, M C::*member, M min, M max) {
        Field(name, member);
        FieldInfo& field = *std::find_if(_info->fields.begin(), _info->fields.end(),
                                         [&](const FieldInfo& f) { return f.name == name; });
        field.read = [member, min, max, read = std::move(field.read)](Component& c, const Json& value, ReadContext& ctx) {
            const M before = static_cast<T&>(c).*member;
            read(c, value, ctx);
            M& now = static_cast<T&>(c).*member;
            if (now >= min && now <= max) return;
            now = before;
            std::ostringstream range;
            range << "expected a number from " << min << " to " << max;
            ctx.Error(range.str());
        };
        return *this;
    }

    template <class C>
    TypeBuilder& Operation(std::string name, void (C::*method)()) {
        return AddOperation(std::move(name), ArgKind::None,
                            [method](Component& c, const OperationArg&) { (static_cast<T&>(c).*method)(); });
    }

    template <class C, class A>
    TypeBuilder& Operation(std::string name, void (C::*method)(A)) {
        using Plain = std::remove_cvref_t<A>;
        static_assert(std::is_base_of_v<C, T>);
        return AddOperation(std::move(name), KindOf<Plain>(), [method](Component& c, const OperationArg& arg) {
            (static_cast<T&>(c).*method)(ArgAs<Plain>(arg));
        });
    }

    // A static operation of the class, such as a channel's send.
    TypeBuilder& Operation(std::string name, void (*function)()) {
        return AddOperation(std::move(name), ArgKind::None, [function](Component&, const OperationArg&) { function(); });
    }

    template <class A>
    TypeBuilder& Operation(std::string name, void (*function)(A)) {
        using Plain = std::remove_cvref_t<A>;
        return AddOperation(std::move(name), KindOf<Plain>(),
                            [function](Component&, const OperationArg& arg) { function(ArgAs<Plain>(arg)); });
    }

private:
    template <class V>
    static constexpr ArgKind KindOf() {
        if constexpr (std::is_same_v<V, int>) return ArgKind::Int;
        else if constexpr (std::is_same_v<V, float>) return ArgKind::Float;
        else if constexpr (std::is_same_v<V, bool>) return ArgKind::Bool;
        else {
            static_assert(std::is_same_v<V, std::string>, "bindable operations take int, float, bool or text");
            return ArgKind::Text;
        }
    }
    template <class V>
    static V ArgAs(const OperationArg& arg) {
        if (const V* v = std::get_if<V>(&arg)) return *v;
        return V{};
    }
    template <class Item>
    static void Replace(std::vector<Item>& items, Item item) {
        for (Item& existing : items)
            if (existing.name == item.name) {
                existing = std::move(item);
                return;
            }
        items.push_back(std::move(item));
    }
    TypeBuilder& AddOperation(std::string name, ArgKind kind, std::function<void(Component&, const OperationArg&)> f) {
        Replace(_info->operations, OperationInfo{std::move(name), kind, std::move(f)});
        return *this;
    }

    TypeInfo* _info;
    const ComponentRegistry* _registry;
};

class Scene;

// A rule over a whole built scene that no single field can state (two coins sharing one index).
// `--check-scenes` runs every check on every scene file; each finding is one warning line,
// and warnings do not fail the check.
using SceneCheck = std::function<void(const Scene& scene, std::vector<std::string>& warnings)>;

class ComponentRegistry {
public:
    template <class T>
    void Add();
    // A rule is a check whose findings are errors: a scene that breaks one (a first scene that
    // can never switch) is refused whenever it is built, like a wrong file.
    void AddSceneRule(SceneCheck rule) { _sceneRules.push_back(std::move(rule)); }
    const std::vector<SceneCheck>& sceneRules() const { return _sceneRules; }
    void AddSceneCheck(SceneCheck check) { _sceneChecks.push_back(std::move(check)); }
    const std::vector<SceneCheck>& sceneChecks() const { return _sceneChecks; }

    // By full name, or by the class name without namespace when that is unique.
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* TypeOf(const Component& component) const;
    template <class T>
    const TypeInfo* Of() const {
        auto it = _byType.find(std::type_index(typeid(T)));
        return it == _byType.end() ? nullptr : _types[it->second].get();
    }
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return _types; }

private:
    std::vector<std::unique_ptr<TypeInfo>> _types;
    std::unordered_map<std::type_index, std::size_t> _byType;
    std::vector<SceneCheck> _sceneChecks;
    std::vector<SceneCheck> _sceneRules;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = _registry->template Of<B>();
    if (base) {
        for (const FieldInfo& f : base->fields) Replace(_info->fields, FieldInfo(f));
        for (const OperationInfo& o : base->operations) Replace(_info->operations, OperationInfo(o));
    }
    return *this;
}

template <class T>
void ComponentRegistry::Add() {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(T::TypeName);
    const std::size_t colon = info->name.rfind(':');
    info->shortName = colon == std::string::npos ? info->name : info->name.substr(colon + 1);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = []() -> std::unique_ptr<Component> { return Component::Make<T>(); };
    info->cppType = typeid(T);
    info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    TypeBuilder<T> builder(*info, *this);
    // Like any engine's "enabled" property, every component can be switched from scene data.
    builder.Operation("SetEnabled", &Component::SetEnabled);
    if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
    _byType[std::type_index(typeid(T))] = _types.size();
    _types.push_back(std::move(info));
}

}  // namespace platform
