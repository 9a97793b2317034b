/*
 * Keeps running sums and converts to decibels only when read, so measurements of separate
 * stretches can be merged exactly, which averaging their decibel figures would not do.
 */
#include "platform/audio/levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::audio {
namespace {

double Db(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

}  // namespace

void Levels::Add(std::span<const float> values) {
    double sum = 0.0;
    for (const float s : values) {
        const float a = std::abs(s);
        sum += static_cast<double>(s) * s;
        peak = std::max(peak, a);
        if (a >= 1.0f) ++clipped;
    }
    sumSquares += sum;
    samples += values.size();
}

void Levels::Add(const Levels& other) {
    sumSquares += other.sumSquares;
    peak = std::max(peak, other.peak);
    samples += other.samples;
    clipped += other.clipped;
}

double Levels::rmsDb() const {
    // An empty measurement reads as silence instead of dividing by zero. A mean square of 0.25
    // gives an RMS of 0.5, about -6 dB.
    return samples > 0 ? Db(std::sqrt(sumSquares / static_cast<double>(samples))) : Db(0.0);
}

double Levels::peakDb() const { return Db(peak); }

}  // namespace platform::audio
