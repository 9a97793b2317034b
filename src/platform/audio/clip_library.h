#pragma once
// ClipLibrary: clip names from scene data to clips, each built or read once and then shared.
//
//   "synth:impact", "synth:coin", "synth:ambience", "synth:click", "synth:beep", "synth:purchase",
//   "synth:music-garage", "synth:music-drive"
//       made by the synth (synth.h) from its default recipe
//   "synth:impact seconds=0.6 frequency=90 seed=3"
//       the same with some of the recipe's settings changed: one clip per distinct name
//   "sounds/horn.wav"
//       a WAV file under the assets' sounds/ folder; names with ".." are refused, and so is
//       anything outside sounds/ (absolute paths included)
//
//   "synth:engine", "synth:engine cylinders=6 seed=2"
//       not a clip but a live sound, made as it plays (engine_synth.h): MakeLiveSound
//
// A name that cannot be resolved logs one warning, the first time it is asked for. Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/audio/clip.h"
#include "platform/audio/mixer.h"

namespace platform {
class Log;
}

namespace platform::audio {

// A new generator for a live sound's name; null when the name is not one (or, with `error`
// set, when its settings are wrong).
std::unique_ptr<Generator> MakeLiveSound(std::string_view name, std::string& error);
// The group a sound plays in unless its source says otherwise: the engine, ambience and music
// in theirs, clicks and purchases in the UI's, everything else with the effects.
Group GroupOfSound(std::string_view name);

class ClipLibrary {
public:
    ClipLibrary(std::filesystem::path assets, Log& log) : _assets(std::move(assets)), _log(&log) {}

    // The clip, or null when the name does not resolve.
    ClipRef Get(std::string_view name);
    // The samples of every clip made or read so far.
    std::size_t Bytes() const;

private:
    ClipRef Resolve(std::string_view name, std::string& error) const;

    std::filesystem::path _assets;
    Log* _log;
    std::map<std::string, ClipRef, std::less<>> _clips;  // failures are kept as null
};

}  // namespace platform::audio
