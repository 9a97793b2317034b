// A sound file from the assets, read and converted to a clip: any bytes give a clip or a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto clip = platform::audio::ParseWav(std::as_bytes(std::span(data, size)), error);
    if (!clip) {
        if (error.empty()) std::abort();
        return 0;
    }
    const bool shaped = (clip->channels == 1 || clip->channels == 2) &&
                        (clip->sampleRate == 44100 || clip->sampleRate == 48000) && !clip->samples.empty() &&
                        clip->samples.size() % static_cast<std::size_t>(clip->channels) == 0;
    if (!shaped) std::abort();
    for (const float s : clip->samples)
        if (!std::isfinite(s)) std::abort();
    return 0;
}
