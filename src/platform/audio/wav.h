#pragma once
// WAV files, read by SDL (PCM of 8 to 32 bits, float, ADPCM, A-law, mu-law; any channel count
// and rate) and converted to the clip format: float, mono or stereo, 44.1 or 48 kHz. A file SDL
// cannot read is refused with SDL's reason rather than played as noise.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/audio/clip.h"

namespace platform::audio {

// The clip in `bytes`, or nothing with `error` set.
std::optional<AudioClip> ParseWav(std::span<const std::byte> bytes, std::string& error);
// Reads and parses `file`; `error` names the file.
std::optional<AudioClip> LoadWav(const std::filesystem::path& file, std::string& error);

}  // namespace platform::audio
