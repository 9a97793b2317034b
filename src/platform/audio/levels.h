#pragma once
// Loudness figures of a stretch of sound: RMS, peak and crest factor in dB below full scale,
// and how many samples reached full scale (clipped). The mixer keeps them per group and for
// the master when asked (--audio-levels); tests and the level report read them.
#include <cstddef>
#include <span>

namespace platform::audio {

struct Levels {
    double sumSquares = 0.0;
    float peak = 0.0f;
    std::size_t samples = 0;
    std::size_t clipped = 0;  // at or beyond full scale

    void Add(std::span<const float> samples);
    void Add(const Levels& other);
    // dBFS; a silent stretch reads -inf (printed as "-inf").
    double rmsDb() const;
    double peakDb() const;
    double crestDb() const { return peakDb() - rmsDb(); }
};

}  // namespace platform::audio
