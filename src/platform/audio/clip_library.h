#pragma once
// ClipLibrary: clip names from scene data to clips, each built or read once and then shared.
//
//   "synth:engine", "synth:impact", "synth:coin", "synth:ambience", "synth:click", "synth:beep"
//       made by the synth (synth.h) from its default recipe
//   "synth:impact seconds=0.6 frequency=90 seed=3"
//       the same with some of the recipe's settings changed: one clip per distinct name
//   "sounds/horn.wav"
//       a WAV file under the assets' sounds/ folder; names with ".." are refused, and so is
//       anything outside sounds/ (absolute paths included)
//
// A name that cannot be resolved logs one warning, the first time it is asked for. Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/audio/clip.h"

namespace platform {
class Log;
}

namespace platform::audio {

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
