#pragma once
// The master bus's limiter: rides the gain down ahead of every peak so that no sample leaves
// above the ceiling, then lets it back up slowly, so loud moments duck instead of clipping.
//
// It looks ahead by kLookahead frames (delaying the output by as much): the gain at each frame is
// the average, over the next kLookahead frames, of the gain each of the last kLookahead frames
// needs; that average is never above what the peak it is heading for needs, and it slopes into
// the peak over a millisecond instead of stepping (a step would click).
#include <array>
#include <cstddef>
#include <span>

namespace platform::audio {

class Limiter {
public:
    static constexpr std::size_t kLookahead = 48;  // 1 ms at 48 kHz

    // ceiling: the highest sample value let out (just under -1 dBFS); releaseSeconds: time to
    // recover 63 % of the gain taken after a peak.
    explicit Limiter(float ceiling = 0.885f, float releaseSeconds = 0.15f) : _ceiling(ceiling), _release(releaseSeconds) {
        _minima.fill(1.0f);
    }

    // In place, interleaved stereo.
    void Process(std::span<float> stereo, int sampleRate);
    // The gain applied to the last frame out (1: untouched).
    float gain() const { return _gain; }
    float ceiling() const { return _ceiling; }

private:
    float _ceiling;
    float _release;
    float _gain = 1.0f;
    // Ring buffers of the last kLookahead frames: their samples, the gain each needs, and a
    // window minimum of those gains.
    std::array<float, kLookahead * 2> _delay{};
    std::array<float, kLookahead> _needed{};
    std::array<float, kLookahead> _minima{};
    double _minimaSum = kLookahead;
    std::size_t _at = 0;
    // A deque of frame positions whose needed gains rise from front to back: the window minimum.
    std::array<std::size_t, kLookahead> _queue{};
    std::size_t _queueFront = 0;
    std::size_t _queueSize = 0;
    std::size_t _frame = 0;
};

}  // namespace platform::audio
