#pragma once
// How a keyboard axis follows its keys: it eases toward the keys' target instead of
// jumping, the way players expect steering and throttle on keys to feel.
namespace platform {

struct AxisResponse {
    float sensitivity = 3.0f;  // units a second toward a held key's ±1
    float gravity = 3.0f;      // units a second back to 0 with no key held
    bool snap = true;          // reversing jumps to 0 first, then eases on
};

// `value` after `seconds` with the keys asking for `target` (-1, 0 or 1).
float StepAxis(float value, float target, float seconds, const AxisResponse& response = {});

}  // namespace platform
