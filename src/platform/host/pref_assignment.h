#pragma once
// "KEY=int:V", "KEY=float:V" or "KEY=text:V": a preference to store, as --set-pref and the
// scripted input's "pref" command write it. Values that do not fit are refused, not bent:
// an int beyond 32 bits, a float beyond float range, NaN or infinity.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class PreferenceStore;

struct PrefAssignment {
    std::string key;
    std::variant<int, float, std::string> value;

    void ApplyTo(PreferenceStore& prefs) const;
};

// None when malformed, with the reason in `error` when given.
std::optional<PrefAssignment> ParsePrefAssignment(std::string_view text, std::string* error = nullptr);

}  // namespace platform
