/*
 * Eases a value towards its target, stopping there. Reversing from 0.5 to -1 over 0.1 s at the
 * defaults restarts at 0, giving -0.3.
 */
#include "platform/input/axis.h"

#include <algorithm>

namespace platform {

float StepAxis(float value, float target, float seconds, const AxisResponse& response) {
    const float rate = target == 0.0f ? response.gravity : response.sensitivity;
    if (target != 0.0f && response.snap && value * target < 0.0f) value = 0.0f;
    const float step = rate * seconds;
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace platform
