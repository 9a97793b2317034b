#pragma once
// WAV files: RIFF/WAVE with 16-bit integer or 32-bit float PCM, mono or stereo, 44.1 or 48 kHz.
// Anything else is refused with a reason rather than played as noise.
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
