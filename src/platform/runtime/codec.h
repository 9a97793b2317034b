#pragma once
// Reading and writing field values of scene data. Codec<T> exists for numbers,
// bools, text, vectors and colours, enums with EnumNames, std::vector, Ref<T>
// to objects and components, object templates, and structs with a Reflect().
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/math.h"
#include "platform/runtime/object.h"

namespace platform {

using Json = nlohmann::json;
class ComponentRegistry;
class ObjectTemplate;
using TemplateRef = std::shared_ptr<const ObjectTemplate>;

// Where a value is read: the file and JSON path for messages, and how names resolve.
class ReadContext {
public:
    ReadContext(std::string file, std::vector<std::string>& errors, const ComponentRegistry& registry)
        : _file(std::move(file)), _errors(&errors), _registry(&registry) {}
    virtual ~ReadContext() = default;

    // Records "FILE: /json/path: message".
    void Error(std::string_view message);
    bool failed() const { return _failures > 0; }
    const std::string& file() const { return _file; }
    const std::string& jsonPath() const { return _path; }
    const ComponentRegistry& registry() const { return *_registry; }

    // Extends the JSON path for as long as it lives.
    class Scope {
    public:
        Scope(ReadContext& ctx, std::string path) : _ctx(&ctx), _saved(std::exchange(ctx._path, std::move(path))) {}
        ~Scope() { _ctx->_path = std::move(_saved); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext* _ctx;
        std::string _saved;
    };
    Scope At(std::string_view key) { return Scope(*this, _path + "/" + std::string(key)); }
    Scope At(std::size_t index) { return Scope(*this, _path + "/" + std::to_string(index)); }
    // Replaces the whole path, to come back to a place read earlier.
    Scope AtPath(std::string path) { return Scope(*this, std::move(path)); }

    // "/Root/Child" from the top objects of the file being read.
    virtual GameObject* ResolveObject(std::string_view path) = 0;
    virtual TemplateRef ResolveTemplate(std::string_view name) = 0;

private:
    std::string _file;
    std::string _path;
    std::vector<std::string>* _errors;
    const ComponentRegistry* _registry;
    int _failures = 0;
};

template <class T>
struct Codec;  // no codec for this field type: add one, or register the field differently

// For enums: template <> struct EnumNames<Mode> { static constexpr std::array values{
//     std::pair{std::string_view{"Garage"}, Mode::Garage}, ...}; };
template <class E>
struct EnumNames;

// For plain structs in scene data: static void Reflect(StructBuilder<T>&).
template <class T>
class StructBuilder {
public:
    struct Member {
        std::string name;
        std::function<void(T&, const Json&, ReadContext&)> read;
        std::function<Json(const T&)> write;
    };
    template <class M>
    StructBuilder& Field(std::string name, M T::*member);
    std::vector<Member> members;
};

namespace detail {
bool ExpectNumber(const Json& value, ReadContext& ctx);
// A number that fits a float (1e39 would silently become infinity), else an error.
void ReadFloat(const Json& value, float& out, ReadContext& ctx);
// The value of an integer that fits 64 signed bits (2^64-1 is not -1), if it is one.
std::optional<long long> IntegerOf(const Json& value);
bool ExpectArray(const Json& value, std::size_t size, ReadContext& ctx);
Json PathOf(const GameObject* object);
}  // namespace detail

template <>
struct Codec<bool> {
    static void Read(const Json& v, bool& out, ReadContext& ctx) {
        if (v.is_boolean()) out = v.get<bool>();
        else ctx.Error("expected true or false");
    }
    static Json Write(bool v) { return v; }
};

template <>
struct Codec<int> {
    static void Read(const Json& v, int& out, ReadContext& ctx);
    static Json Write(int v) { return v; }
};

template <>
struct Codec<float> {
    static void Read(const Json& v, float& out, ReadContext& ctx) { detail::ReadFloat(v, out, ctx); }
    static Json Write(float v) { return v; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& v, std::string& out, ReadContext& ctx) {
        if (v.is_string()) out = v.get<std::string>();
        else ctx.Error("expected text");
    }
    static Json Write(const std::string& v) { return v; }
};

template <glm::length_t N>
struct Codec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    // Colours may be written "#rrggbb" or "#rrggbbaa".
    static void Read(const Json& v, V& out, ReadContext& ctx) {
        if constexpr (N == 4) {
            if (v.is_string()) {
                ReadHexColour(v.get<std::string>(), out, ctx);
                return;
            }
            // [r, g, b] is a colour with full opacity.
            if (v.is_array() && v.size() == 3) {
                Vec3 rgb{0.0f};
                Codec<Vec3>::Read(v, rgb, ctx);
                out = Vec4(rgb, 1.0f);
                return;
            }
        }
        if (!detail::ExpectArray(v, N, ctx)) return;
        for (glm::length_t i = 0; i < N; ++i) {
            auto scope = ctx.At(static_cast<std::size_t>(i));
            detail::ReadFloat(v[static_cast<std::size_t>(i)], out[i], ctx);
        }
    }
    static Json Write(const V& v) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static void ReadHexColour(const std::string& text, Vec4& out, ReadContext& ctx);
};

template <class E>
    requires std::is_enum_v<E>
struct Codec<E> {
    static void Read(const Json& v, E& out, ReadContext& ctx) {
        for (const auto& [name, value] : EnumNames<E>::values) {
            if ((v.is_string() && v.get<std::string>() == name) ||
                (detail::IntegerOf(v) == static_cast<long long>(value))) {
                out = value;
                return;
            }
        }
        std::string names;
        for (const auto& entry : EnumNames<E>::values) names += (names.empty() ? "" : ", ") + std::string(entry.first);
        ctx.Error("expected one of " + names);
    }
    static Json Write(E v) {
        for (const auto& [name, value] : EnumNames<E>::values)
            if (value == v) return std::string(name);
        return static_cast<long long>(v);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(const Json& v, std::vector<T>& out, ReadContext& ctx) {
        if (!v.is_array()) {
            ctx.Error("expected an array");
            return;
        }
        out.assign(v.size(), T{});
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto scope = ctx.At(i);
            Codec<T>::Read(v[i], out[i], ctx);
        }
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& item : v) a.push_back(Codec<T>::Write(item));
        return a;
    }
};

template <>
struct Codec<Ref<GameObject>> {
    static void Read(const Json& v, Ref<GameObject>& out, ReadContext& ctx);
    static Json Write(const Ref<GameObject>& v) { return detail::PathOf(v.get()); }
};

template <class T>
    requires std::is_base_of_v<Component, T>
struct Codec<Ref<T>> {
    static void Read(const Json& v, Ref<T>& out, ReadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        Ref<GameObject> object;
        Codec<Ref<GameObject>>::Read(v, object, ctx);
        if (!object) return;
        T* component = object->GetComponent<T>();
        if (!component) ctx.Error("object " + object->Path() + " has no " + std::string(T::TypeName));
        out = component;
    }
    static Json Write(const Ref<T>& v) { return detail::PathOf(v ? &v->gameObject() : nullptr); }
};

template <>
struct Codec<TemplateRef> {
    static void Read(const Json& v, TemplateRef& out, ReadContext& ctx);
    static Json Write(const TemplateRef& v);
};

template <class T>
    requires requires(StructBuilder<T>& b) { T::Reflect(b); }
struct Codec<T> {
    static const StructBuilder<T>& Layout() {
        static const StructBuilder<T> layout = [] {
            StructBuilder<T> b;
            T::Reflect(b);
            return b;
        }();
        return layout;
    }
    static void Read(const Json& v, T& out, ReadContext& ctx) {
        if (!v.is_object()) {
            ctx.Error("expected an object");
            return;
        }
        for (const auto& [key, value] : v.items()) {
            auto scope = ctx.At(key);
            const auto& members = Layout().members;
            // Named again: clang 14 cannot capture a structured binding.
            auto it = std::find_if(members.begin(), members.end(), [&name = key](const auto& m) { return m.name == name; });
            if (it == members.end()) ctx.Error("unknown field");
            else it->read(out, value, ctx);
        }
    }
    static Json Write(const T& v) {
        Json o = Json::object();
        for (const auto& m : Layout().members) o[m.name] = m.write(v);
        return o;
    }
};

template <class T>
template <class M>
StructBuilder<T>& StructBuilder<T>::Field(std::string name, M T::*member) {
    members.push_back(Member{
        std::move(name),
        [member](T& out, const Json& value, ReadContext& ctx) { Codec<M>::Read(value, out.*member, ctx); },
        [member](const T& in) { return Codec<M>::Write(in.*member); }});
    return *this;
}

}  // namespace platform
