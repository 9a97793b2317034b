#include "platform/audio/clip_library.h"

#include "platform/app/log.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

namespace platform::audio {
namespace {

constexpr std::string_view kSynthPrefix = "synth:";
constexpr std::string_view kSoundsFolder = "sounds/";

}  // namespace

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
        const auto kind = SynthNamed(name.substr(kSynthPrefix.size()));
        if (!kind) {
            error = "no such synthesised sound (engine, impact, coin, ambience, click, beep)";
            return nullptr;
        }
        return std::make_shared<const AudioClip>(Synthesize(DefaultRecipe(*kind)));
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
