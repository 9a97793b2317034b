/*
 * Turns a KEY=TYPE:VALUE text into a typed preference and writes such a preference to the store.
 * ParsePrefAssignment picks the variant's alternative from the type word and ApplyTo picks the
 * setter from that alternative, so a new type needs a branch in both. Parsing touches no store, so
 * a text can be checked long before it is applied.
 */
#include "platform/host/pref_assignment.h"

#include <charconv>
#include <cmath>

#include "platform/prefs/preference_store.h"
#include "platform/compat/charconv.h"

namespace platform {

void PrefAssignment::ApplyTo(PreferenceStore& prefs) const {
    if (const int* number = std::get_if<int>(&value)) prefs.SetInt(key, *number);
    else if (const float* real = std::get_if<float>(&value)) prefs.SetFloat(key, *real);
    else prefs.SetString(key, std::get<std::string>(value));
}

std::optional<PrefAssignment> ParsePrefAssignment(std::string_view text, std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<PrefAssignment> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const std::size_t eq = text.find('=');
    // Sought after the first '=', so a text value may hold both signs. In "vol=float:0.5" eq is 3
    // and colon 9, leaving "float" and "0.5".
    const std::size_t colon = eq == std::string_view::npos ? std::string_view::npos : text.find(':', eq);
    if (eq == 0 || colon == std::string_view::npos) {
        return fail("expected KEY=int:V, KEY=float:V or KEY=text:V, not '" + std::string(text) + "'");
    }
    PrefAssignment result{std::string(text.substr(0, eq)), 0};
    const std::string_view type = text.substr(eq + 1, colon - eq - 1);
    const std::string_view value = text.substr(colon + 1);
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (type == "int") {
        int v = 0;
        // All of the value must be read: "12x" and an empty value fall through to the failure at
        // the end.
        if (const auto r = std::from_chars(first, last, v); r.ec == std::errc{} && r.ptr == last) {
            result.value = v;
            return result;
        }
    } else if (type == "float") {
        float v = 0.0f;
        if (const auto r = compat::FromChars(first, last, v); r.ec == std::errc{} && r.ptr == last && std::isfinite(v)) {
            result.value = v;
            return result;
        }
    } else if (type == "text") {
        result.value = std::string(value);
        return result;
    }
    return fail("cannot read '" + std::string(value) + "' as " + std::string(type) + " in '" + std::string(text) + "'");
}

}  // namespace platform
