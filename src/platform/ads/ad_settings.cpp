/*
 * Turns two JSON files and an optional key override into settings that are either complete or
 * disabled. LoadAdSettings checks the house numbers, then the key, then the creatives, and the
 * first failure logs one warning and returns. `enabled` and `appKey` are set only after the last
 * check, so an early return leaves both at their defaults. The helpers never log: they pass their
 * reason back in `error`.
 */
#include "platform/ads/ad_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/base/read_file.h"
#include "platform/runtime/json_file.h"

namespace platform::ads {

namespace {

using Json = nlohmann::json;

// Through the reader every file the game is given goes through: a folder or a FIFO named as
// the settings turns the ads off with a message instead of stopping or hanging the game.
std::optional<Json> ReadJson(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!ReadSmallFile(file, kMaxJsonFileBytes, text, error)) {
        error = file.string() + ": cannot be read (" + error + ")";
        return std::nullopt;
    }
    std::vector<std::string> errors;
    std::optional<Json> json = ParseJsonText(text, file.string(), errors);
    // An array or a bare number is valid JSON too, but the callers look members up by name, so the
    // top level must be an object.
    if (!json || !json->is_object()) {
        error = file.string() + ": is not a JSON object";
        return std::nullopt;
    }
    return json;
}

// Takes "#rrggbb" or "#rrggbbaa", digits in either case; without the last pair alpha stays 1.
// "#ff8000" gives 255/255 = 1, 128/255 = about 0.502, and 0.
std::optional<Color> ParseColour(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return std::nullopt;
    Color colour{0.0f, 0.0f, 0.0f, 1.0f};
    // `i` counts pairs of digits: 7 characters give 0 to 2, and 9 give 0 to 3, the last being
    // alpha.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned byte = 0;
        const char* first = text.data() + 1 + i * 2;
        // Parsing stops at the first character that is not a hex digit, so the end pointer shows a
        // half-good pair: "1g" stops after one character and is refused.
        if (std::from_chars(first, first + 2, byte, 16).ptr != first + 2) return std::nullopt;
        colour[static_cast<glm::length_t>(i)] = static_cast<float>(byte) / 255.0f;
    }
    return colour;
}

// Reads the number at `key` into `out` when present; false when present but not a number in range.
bool ReadNumber(const Json& json, const char* key, double& out, double min, double max) {
    // An absent key counts as success and leaves `out` alone, which is how the HouseSettings
    // defaults survive a partial file.
    if (!json.contains(key)) return true;
    const Json& v = json[key];
    // Both bounds are allowed values. The type is tested first because get<double>() throws on a
    // string.
    if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) return false;
    out = v.get<double>();
    return true;
}

// Appends as it goes, so a bad third entry leaves the first two in `out`; the caller must discard
// the list on failure.
bool ReadCreativeList(const Json& json, const char* key, std::vector<Creative>& out, std::string& error) {
    if (!json.contains(key) || !json[key].is_array() || json[key].empty()) {
        error = std::string("/") + key + ": expected a list of at least one creative";
        return false;
    }
    for (std::size_t i = 0; i < json[key].size(); ++i) {
        const Json& c = json[key][i];
        const std::string at = std::string("/") + key + "/" + std::to_string(i);
        // Each contains() guards the lookup after it: operator[] on a const Json requires the key
        // to exist.
        if (!c.is_object() || !c.contains("id") || !c["id"].is_string() || !c.contains("title") || !c["title"].is_string()) {
            error = at + ": a creative needs an \"id\" and a \"title\"";
            return false;
        }
        Creative creative;
        creative.id = c["id"].get<std::string>();
        creative.title = c["title"].get<std::string>();
        for (auto [field, target] : {std::pair{"subtitle", &creative.subtitle}, std::pair{"action", &creative.action},
                                     std::pair{"icon", &creative.icon}}) {
            if (!c.contains(field)) continue;
            if (!c[field].is_string()) {
                error = at + "/" + field + ": expected text";
                return false;
            }
            *target = c[field].get<std::string>();
        }
        for (auto [field, target] : {std::pair{"background", &creative.background}, std::pair{"accent", &creative.accent}}) {
            if (!c.contains(field)) continue;
            // A value that is not text becomes nullopt, so it gets the same message as a malformed
            // colour.
            const auto colour = c[field].is_string() ? ParseColour(c[field].get<std::string>()) : std::nullopt;
            if (!colour) {
                error = at + "/" + field + ": expected a colour \"#rrggbb\"";
                return false;
            }
            *target = *colour;
        }
        out.push_back(std::move(creative));
    }
    return true;
}

bool ReadHouse(const Json& json, HouseSettings& house, std::string& error) {
    if (!json.contains("house")) return true;
    const Json& h = json["house"];
    if (!h.is_object()) {
        error = "/house: expected an object";
        return false;
    }
    // The table below holds pointers to double, so the seed is read through a double and converted
    // at the end.
    double seed = house.seed;
    struct Number {
        const char* key;
        double* value;
        double min, max;
    };
    const Number numbers[] = {
        {"seed", &seed, 0.0, 4294967295.0},
        {"initLatency", &house.initLatency, 0.0, 600.0},
        {"loadLatencyMin", &house.loadLatencyMin, 0.0, 600.0},
        {"loadLatencyMax", &house.loadLatencyMax, 0.0, 600.0},
        {"interstitialFill", &house.interstitialFill, 0.0, 1.0},
        {"rewardedFill", &house.rewardedFill, 0.0, 1.0},
        {"bannerFill", &house.bannerFill, 0.0, 1.0},
        {"failureRate", &house.failureRate, 0.0, 1.0},
        {"retryBackoffMax", &house.retryBackoffMax, 0.0, 3600.0},
        {"frequencyCap", &house.frequencyCap, 0.0, 86400.0},
        {"closeDelay", &house.closeDelay, 0.0, 60.0},
        {"rewardedLength", &house.rewardedLength, 0.1, 600.0},
    };
    // Values go straight into `house`, so those read before a bad one stay changed when this
    // fails.
    for (const Number& n : numbers)
        if (!ReadNumber(h, n.key, *n.value, n.min, n.max)) {
            error = std::string("/house/") + n.key + ": expected a number from " + std::to_string(n.min) + " to " +
                    std::to_string(n.max);
            return false;
        }
    // Compared only after the whole table is read, since either limit may come from its default: a
    // file with just loadLatencyMin at 2 fails against the default maximum of 1.2.
    if (house.loadLatencyMax < house.loadLatencyMin) {
        error = "/house/loadLatencyMax: is below loadLatencyMin";
        return false;
    }
    // The range check above makes the cast fit, and a double holds every 32-bit integer exactly; a
    // fraction is cut off, so 7.9 becomes 7.
    house.seed = static_cast<std::uint32_t>(seed);
    return true;
}

}  // namespace

bool IsValidAppKey(std::string_view key) {
    return key.size() == 9 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

AdSettings LoadAdSettings(const std::filesystem::path& settingsFile, const char* keyOverride, Log& log) {
    AdSettings settings;
    std::string error;
    const auto json = ReadJson(settingsFile, error);
    if (!json) {
        log.Warning("Ads are off: " + error);
        return settings;
    }
    if (!ReadHouse(*json, settings.house, error)) {
        log.Warning("Ads are off: " + settingsFile.string() + ": " + error);
        return settings;
    }
    // The key's value never reaches a message: only where it came from.
    const bool fromEnvironment = keyOverride != nullptr;
    // A variable that is set but empty still counts as given: its empty key fails the check below,
    // and the file's key is not tried.
    const std::string key = fromEnvironment ? keyOverride
                            : json->contains("AdAppKey") && (*json)["AdAppKey"].is_string()
                                ? (*json)["AdAppKey"].get<std::string>()
                                : std::string{};
    if (!IsValidAppKey(key)) {
        log.Warning(std::string("Ads are off: the ad app key (") +
                    (fromEnvironment ? std::string(kAppKeyVariable) : settingsFile.string() + ", AdAppKey") +
                    ") is not 9 lowercase hexadecimal characters");
        return settings;
    }
    const std::string creativesName =
        json->contains("creatives") && (*json)["creatives"].is_string() ? (*json)["creatives"].get<std::string>() : "creatives.json";
    // An absolute name replaces the settings folder instead of being joined to it.
    const std::filesystem::path creativesFile = settingsFile.parent_path() / creativesName;
    const auto creatives = ReadJson(creativesFile, error);
    if (!creatives) {
        log.Warning("Ads are off: " + error);
        return settings;
    }
    // Filled apart from `settings`, so a failure in a later list leaves no creatives from the
    // earlier ones behind.
    Creatives read;
    if (!ReadCreativeList(*creatives, "interstitials", read.interstitials, error) ||
        !ReadCreativeList(*creatives, "rewarded", read.rewarded, error) ||
        !ReadCreativeList(*creatives, "banners", read.banners, error)) {
        log.Warning("Ads are off: " + creativesFile.string() + ": " + error);
        return settings;
    }
    settings.creatives = std::move(read);
    settings.appKey = key;
    settings.enabled = true;
    return settings;
}

}  // namespace platform::ads
