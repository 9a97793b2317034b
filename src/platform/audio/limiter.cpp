#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

void Limiter::Process(std::span<float> stereo, int sampleRate) {
    const float recover = 1.0f - std::exp(-1.0f / (_release * static_cast<float>(std::max(sampleRate, 1))));
    constexpr std::size_t n = kLookahead;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const float left = stereo[i];
        const float right = stereo[i + 1];
        const float loudest = std::max(std::abs(left), std::abs(right));
        const float needed = loudest > _ceiling ? _ceiling / loudest : 1.0f;

        // The minimum of the needed gains of the last n frames (a monotonic queue).
        const std::size_t slot = _frame % n;
        if (_queueSize > 0 && _queue[_queueFront] + n <= _frame) {
            _queueFront = (_queueFront + 1) % n;
            --_queueSize;
        }
        while (_queueSize > 0 && _needed[_queue[(_queueFront + _queueSize - 1) % n] % n] >= needed) --_queueSize;
        _needed[slot] = needed;
        _queue[(_queueFront + _queueSize) % n] = _frame;
        ++_queueSize;
        const float minimum = _needed[_queue[_queueFront] % n];

        // Averaged over n frames, against the sample that entered n - 1 frames ago.
        _minimaSum += static_cast<double>(minimum) - _minima[slot];
        _minima[slot] = minimum;
        const float target = static_cast<float>(_minimaSum / static_cast<double>(n));
        _gain = std::min(target, _gain + (1.0f - _gain) * recover);

        const std::size_t oldest = (_frame + 1) % n;  // entered n - 1 frames ago
        _delay[slot * 2] = left;
        _delay[slot * 2 + 1] = right;
        // The last guard: rounding in the average may leave a hair over the ceiling.
        stereo[i] = std::clamp(_delay[oldest * 2] * _gain, -_ceiling, _ceiling);
        stereo[i + 1] = std::clamp(_delay[oldest * 2 + 1] * _gain, -_ceiling, _ceiling);
        ++_frame;
    }
}

}  // namespace platform::audio
