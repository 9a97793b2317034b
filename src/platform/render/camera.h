#pragma once
// Camera: a view into the 3D scene. The main camera is the enabled camera on an
// object tagged "MainCamera".
#include "platform/runtime/registry.h"

namespace platform {

class Camera : public Component {
public:
    static constexpr std::string_view TypeName = "Camera";
    static void Reflect(TypeBuilder<Camera>& type);
    void OnEnable() override;
    void OnDisable() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // cameras draw in increasing depth
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height, normalised

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main(const Scene& scene);

    // Conversions. Screen points are window pixels from the bottom-left, as engines
    // usually give them (z: distance in front of the camera); viewport points are 0..1.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec2 screenSize() const;
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
};

}  // namespace platform
