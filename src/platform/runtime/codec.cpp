/*
 * Checks JSON values against the type of the field they fill and converts them, recording an error
 * for what does not fit. A wrong kind of value leaves the field as it was and reading goes on, so
 * one pass can report several mistakes. Object paths and template names become references through
 * the context's resolvers.
 */
#include "platform/runtime/codec.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/templates.h"

namespace platform {

// The list belongs to the caller and may hold errors from elsewhere; the count is this context's
// own, and failed() reads only that.
void ReadContext::Error(std::string_view message) {
    ++_failures;
    _errors->push_back(_file + ": " + (_path.empty() ? "/" : _path) + ": " + std::string(message));
}

namespace detail {

bool ExpectNumber(const Json& value, ReadContext& ctx) {
    if (value.is_number()) return true;
    ctx.Error("expected a number");
    return false;
}

bool ExpectArray(const Json& value, std::size_t size, ReadContext& ctx) {
    if (value.is_array() && value.size() == size) return true;
    ctx.Error("expected an array of " + std::to_string(size) + " numbers");
    return false;
}

void ReadFloat(const Json& value, float& out, ReadContext& ctx) {
    if (!ExpectNumber(value, ctx)) return;
    const double number = value.get<double>();
    if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
        ctx.Error("number out of range for a float");
        return;
    }
    out = static_cast<float>(number);
}

std::optional<long long> IntegerOf(const Json& value) {
    // Unsigned goes first because is_number_integer() is true for unsigned values too, and reading
    // 2^64-1 as signed would give -1.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(number);
    }
    if (value.is_number_integer()) return value.get<long long>();
    return std::nullopt;
}

Json PathOf(const GameObject* object) { return object ? Json(object->Path()) : Json(nullptr); }

}  // namespace detail

void Codec<int>::Read(const Json& v, int& out, ReadContext& ctx) {
    // 3000000000 passes this test but is out of range; 1.0 is stored as a float and fails it.
    if (v.is_number_integer()) {
        const std::optional<long long> value = detail::IntegerOf(v);
        if (value && *value >= INT_MIN && *value <= INT_MAX) {
            out = static_cast<int>(*value);
            return;
        }
        ctx.Error("integer out of range");
        return;
    }
    ctx.Error("expected an integer");
}

template <>
void Codec<Vec4>::ReadHexColour(const std::string& text, Vec4& out, ReadContext& ctx) {
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#') {
        ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        return;
    }
    Vec4 colour{0.0f, 0.0f, 0.0f, 1.0f};
    // Seven characters give i = 0 to 2 and leave alpha at 1; nine give a fourth pass for alpha.
    // "#ff8000" becomes 1, 128/255, 0, 1.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned byte = 0;
        const char* first = text.data() + 1 + i * 2;
        // Both digits must be consumed: "1g" stops after one. The colour is built in a local, so a
        // bad digit leaves out untouched.
        if (std::from_chars(first, first + 2, byte, 16).ptr != first + 2) {
            ctx.Error("expected hexadecimal digits in a colour");
            return;
        }
        colour[static_cast<glm::length_t>(i)] = static_cast<float>(byte) / 255.0f;
    }
    out = colour;
}

void Codec<Ref<GameObject>>::Read(const Json& v, Ref<GameObject>& out, ReadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) {
        ctx.Error("expected an object path such as \"/Canvas/Button\"");
        return;
    }
    // A path that resolves to nothing clears the reference as well as recording the error; the
    // component codec then sees null and stops without a second message.
    GameObject* object = ctx.ResolveObject(v.get<std::string>());
    if (!object) ctx.Error("no object at " + v.get<std::string>());
    out = object;
}

void Codec<TemplateRef>::Read(const Json& v, TemplateRef& out, ReadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) {
        ctx.Error("expected a template name such as \"Prefabs/Cars/Hatchback\"");
        return;
    }
    out = ctx.ResolveTemplate(v.get<std::string>());
}

Json Codec<TemplateRef>::Write(const TemplateRef& v) { return v ? Json(v->name()) : Json(nullptr); }

}  // namespace platform
