/*
 * Converts between Euler angles and quaternions, builds a rotation from a view direction, and
 * converts colours between RGB and HSV. The functions keep no state, and the ones here handle
 * their degenerate inputs, such as gimbal lock or a grey, by explicit branches.
 */
#include "platform/runtime/math.h"

#include <algorithm>
#include <cmath>


namespace platform {

Quat QuatFromEuler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    // Quaternion products act from right to left, so the Z turn written last is applied first.
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

Vec3 EulerFromQuat(const Quat& rotation) {
    // R = Ry * Rx * Rz; read the angles back from the matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // glm indexes by column, then row. Rounding can push the sine just past 1, where asin would
    // return NaN, hence the clamp.
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    auto wrap = [](float radians) {
        float d = std::fmod(glm::degrees(radians), 360.0f);
        // fmod keeps the sign, so -90 becomes 270. A tiny negative angle can round up to 360
        // itself, which the next line turns into 0.
        if (d < 0.0f) d += 360.0f;
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    const float length = glm::length(direction);
    if (length < 1e-6f) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec3 forward = direction / length;
    Vec3 right = glm::cross(up, forward);
    // With `up` parallel to the direction the cross product vanishes, so another axis stands in;
    // kForward serves when the view is nearly vertical.
    if (glm::length(right) < 1e-6f) right = glm::cross(std::abs(forward.y) < 0.99f ? kUp : kForward, forward);
    right = glm::normalize(right);
    const Vec3 trueUp = glm::cross(forward, right);
    return glm::quat_cast(glm::mat3(right, trueUp, forward));
}

Vec3 RgbToHsv(const Color& color) {
    const float r = color.r, g = color.g, b = color.b;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    float hue = 0.0f;
    if (delta > 0.0f) {
        if (max == r) hue = std::fmod((g - b) / delta, 6.0f);
        else if (max == g) hue = (b - r) / delta + 2.0f;
        else hue = (r - g) / delta + 4.0f;
        hue /= 6.0f;
        // Magenta (1,0,1) gives -1, then -1/6, and wraps to 5/6.
        if (hue < 0.0f) hue += 1.0f;
    }
    const float saturation = max > 0.0f ? delta / max : 0.0f;
    return {hue, saturation, max};
}

Color HsvToRgb(const Vec3& hsv, float alpha) {
    // The whole part selects a sixth of the colour wheel. Hue 0.5 at full saturation and value
    // gives h = 3 and x = c = 1, so the result is (0,1,1); hue 1 wraps to red.
    const float h = std::fmod(std::max(hsv.x, 0.0f), 1.0f) * 6.0f;
    const float s = std::clamp(hsv.y, 0.0f, 1.0f);
    const float v = std::clamp(hsv.z, 0.0f, 1.0f);
    const float c = v * s;
    const float x = c * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f));
    const float m = v - c;
    Vec3 rgb{0.0f};
    switch (static_cast<int>(h)) {
        case 0: rgb = {c, x, 0}; break;
        case 1: rgb = {x, c, 0}; break;
        case 2: rgb = {0, c, x}; break;
        case 3: rgb = {0, x, c}; break;
        case 4: rgb = {x, 0, c}; break;
        default: rgb = {c, 0, x}; break;
    }
    return {rgb.r + m, rgb.g + m, rgb.b + m, alpha};
}

}  // namespace platform
