/*
 * Turns a sound's name into something a voice can play, and into the mixer group it belongs to. A
 * name is either "synth:" with a kind and key=value settings, or a WAV path under sounds/. Get
 * answers from its cache or has Resolve synthesise or load the clip, then keeps the result under
 * the name. The engine is the exception: MakeLiveSound builds a new generator for it on each call,
 * and the cache is not involved.
 */
#include "platform/audio/clip_library.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/log.h"
#include "platform/audio/engine_synth.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

namespace platform::audio {
namespace {

constexpr std::string_view kSynthPrefix = "synth:";
constexpr std::string_view kSoundsFolder = "sounds/";

constexpr std::string_view kEngine = "engine";

// Runs of spaces give no empty words. The views point into `text`, which must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// "seed=3": a whole number in 0..most, or nothing.
std::optional<std::uint32_t> WholeSetting(std::string_view word, std::string_view key, double most) {
    // The length check has to come before the index: a bare "seed" has no character after the key.
    if (!word.starts_with(key) || word.size() <= key.size() || word[key.size()] != '=') return std::nullopt;
    const std::string value(word.substr(key.size() + 1));
    char* rest = nullptr;
    const double number = std::strtod(value.c_str(), &rest);
    // The negated range also refuses NaN, which fails both comparisons; "3x" stops strtod early
    // and "3.5" differs from its floor. The cast below is in range as long as `most` fits 32 bits.
    if (*rest != '\0' || !(number >= 0.0 && number <= most) || number != std::floor(number)) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// "impact seconds=0.6 frequency=90 seed=3": the default recipe of the kind, with the settings
// given after it. Nothing, with `error` set, for an unknown kind, setting or value.
std::optional<SynthRecipe> ParseRecipe(std::string_view text, std::string& error) {
    const std::vector<std::string_view> words = Words(text);
    const auto kind = words.empty() ? std::nullopt : SynthNamed(words.front());
    if (!kind) {
        error = words.size() > 0 && words.front() == kEngine
                    ? "the engine is made as it plays, by an EngineSound's source, not as a clip"
                    : "no such synthesised sound (engine, impact, coin, ambience, click, beep, purchase, music-garage, "
                      "music-drive)";
        return std::nullopt;
    }
    SynthRecipe recipe = DefaultRecipe(*kind);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        const std::string key(words[i].substr(0, eq));
        const std::string value(eq == std::string_view::npos ? "" : words[i].substr(eq + 1));
        char* rest = nullptr;
        const double number = std::strtod(value.c_str(), &rest);
        // True when all of the text was read as a finite number, not when the number is whole:
        // "0.6" passes. A word without '=' has an empty value and ends in the error below.
        const bool whole = !value.empty() && *rest == '\0' && std::isfinite(number);
        if (key == "seconds" && whole && number > 0.0 && number <= 30.0) recipe.seconds = static_cast<float>(number);
        else if (key == "frequency" && whole && number > 0.0 && number <= 20000.0)
            recipe.frequency = static_cast<float>(number);
        else if (const auto seed = WholeSetting(words[i], "seed", 4294967295.0)) recipe.seed = *seed;
        else {
            error = "bad setting '" + std::string(words[i]) +
                    "' (seconds=0..30, frequency=0..20000 or seed=a whole number)";
            return std::nullopt;
        }
    }
    return recipe;
}

}  // namespace

// Null has two meanings, which Play tells apart by `error`: untouched when the name is no live
// sound, set when it is one with a bad setting.
std::unique_ptr<Generator> MakeLiveSound(std::string_view name, std::string& error) {
    if (!name.starts_with(kSynthPrefix)) return nullptr;
    const std::vector<std::string_view> words = Words(name.substr(kSynthPrefix.size()));
    if (words.empty() || words.front() != kEngine) return nullptr;
    int cylinders = 4;
    std::uint32_t seed = 1;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // "cylinders=0" is within WholeSetting's range but fails the test above zero, does not
        // match "seed" and so ends in the error.
        if (const auto n = WholeSetting(words[i], "cylinders", 16.0); n && *n > 0) cylinders = static_cast<int>(*n);
        else if (const auto s = WholeSetting(words[i], "seed", 4294967295.0)) seed = *s;
        else {
            error = "bad setting '" + std::string(words[i]) + "' (cylinders=1..16 or seed=a whole number)";
            return nullptr;
        }
    }
    return std::make_unique<EngineSynth>(cylinders, seed);
}

Group GroupOfSound(std::string_view name) {
    const std::vector<std::string_view> words =
        name.starts_with(kSynthPrefix) ? Words(name.substr(kSynthPrefix.size())) : std::vector<std::string_view>{};
    // File names leave `kind` empty and fall through to Effects, as do kinds without a test here,
    // such as impact.
    const std::string_view kind = words.empty() ? std::string_view{} : words.front();
    if (kind == kEngine) return Group::Engine;
    if (kind == "ambience") return Group::Ambience;
    if (kind.starts_with("music")) return Group::Music;
    if (kind == "click" || kind == "purchase") return Group::Ui;
    return Group::Effects;
}

std::size_t ClipLibrary::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, clip] : _clips)
        if (clip) bytes += clip->samples.size() * sizeof(float);
    return bytes;
}

ClipRef ClipLibrary::Get(std::string_view name) {
    if (auto it = _clips.find(name); it != _clips.end()) return it->second;
    std::string error;
    ClipRef clip = Resolve(name, error);
    if (!clip) _log->Warning("Audio clip '" + std::string(name) + "': " + error);
    // A failure is stored as null too, so a bad name is warned about once and not resolved again
    // while its entry stays. The key is the text as given: the same recipe with its settings in
    // another order is a second entry.
    _clips.emplace(std::string(name), clip);
    return clip;
}

ClipRef ClipLibrary::Resolve(std::string_view name, std::string& error) const {
    if (name.starts_with(kSynthPrefix)) {
        const auto recipe = ParseRecipe(name.substr(kSynthPrefix.size()), error);
        return recipe ? std::make_shared<const AudioClip>(Synthesize(*recipe)) : nullptr;
    }
    // Scene data may only reach into sounds/: a relative path that starts there cannot be
    // absolute, and without ".." it cannot climb out.
    if (!name.starts_with(kSoundsFolder) || !name.ends_with(".wav") || name.find("..") != std::string_view::npos ||
        name.find('\\') != std::string_view::npos) {
        error = "expected synth:NAME or a path sounds/....wav inside the assets, without \"..\"";
        return nullptr;
    }
    // An absolute right-hand path would replace _assets in this join, so the checks above have to
    // come first.
    auto clip = LoadWav(_assets / std::filesystem::path(name), error);
    return clip ? std::make_shared<const AudioClip>(std::move(*clip)) : nullptr;
}

}  // namespace platform::audio
