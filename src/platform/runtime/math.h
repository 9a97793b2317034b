#pragma once
// 3D math of the game: glm, in a left-handed space (+X right, +Y up, +Z forward),
// angles in degrees at the API. Euler angles apply Z, then X, then Y, so yaw is
// always about the world's up axis.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // linear RGBA, 0..1

inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& rotation);  // degrees, each in [0, 360)
// The rotation whose forward is `direction` and whose up is as close to `up` as it can be.
Quat LookRotation(const Vec3& direction, const Vec3& up = kUp);

// Hue, saturation and value of an RGB colour, each 0..1 (hue 0 for greys).
Vec3 RgbToHsv(const Color& color);
Color HsvToRgb(const Vec3& hsv, float alpha = 1.0f);

}  // namespace platform
