#include "platform/audio/clip_library.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/log.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

namespace platform::audio {
namespace {

constexpr std::string_view kSynthPrefix = "synth:";
constexpr std::string_view kSoundsFolder = "sounds/";

// "impact seconds=0.6 frequency=90 seed=3": the default recipe of the kind, with the settings
// given after it. Nothing, with `error` set, for an unknown kind, setting or value.
std::optional<SynthRecipe> ParseRecipe(std::string_view text, std::string& error) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const auto kind = words.empty() ? std::nullopt : SynthNamed(words.front());
    if (!kind) {
        error = "no such synthesised sound (engine, impact, coin, ambience, click, beep)";
        return std::nullopt;
    }
    SynthRecipe recipe = DefaultRecipe(*kind);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        const std::string key(words[i].substr(0, eq));
        const std::string value(eq == std::string_view::npos ? "" : words[i].substr(eq + 1));
        char* rest = nullptr;
        const double number = std::strtod(value.c_str(), &rest);
        const bool whole = !value.empty() && *rest == '\0' && std::isfinite(number);
        if (key == "seconds" && whole && number > 0.0 && number <= 30.0) recipe.seconds = static_cast<float>(number);
        else if (key == "frequency" && whole && number > 0.0 && number <= 20000.0)
            recipe.frequency = static_cast<float>(number);
        else if (key == "seed" && whole && number >= 0.0 && number <= 4294967295.0 && number == std::floor(number))
            recipe.seed = static_cast<std::uint32_t>(number);
        else {
            error = "bad setting '" + std::string(words[i]) +
                    "' (seconds=0..30, frequency=0..20000 or seed=a whole number)";
            return std::nullopt;
        }
    }
    return recipe;
}

}  // namespace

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
    auto clip = LoadWav(_assets / std::filesystem::path(name), error);
    return clip ? std::make_shared<const AudioClip>(std::move(*clip)) : nullptr;
}

}  // namespace platform::audio
