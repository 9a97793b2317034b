#pragma once
// AudioClip: decoded sound, float samples in memory, shared by every voice that plays it.
#include <cstddef>
#include <memory>
#include <vector>

namespace platform::audio {

struct AudioClip {
    int sampleRate = 48000;      // 44100 or 48000
    int channels = 1;            // 1 (mono) or 2 (stereo, interleaved left, right)
    std::vector<float> samples;  // nominally -1..1

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double length() const { return static_cast<double>(frames()) / sampleRate; }  // seconds
};

using ClipRef = std::shared_ptr<const AudioClip>;

}  // namespace platform::audio
