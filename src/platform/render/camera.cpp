/*
 * Turns a camera's transform, field of view, clip planes and viewport rectangle into view and
 * projection matrices, and converts points between world, viewport and window space with them.
 * World points go through both matrices to viewport coordinates and from there to window pixels;
 * ViewportToWorldPoint inverts the same matrix product. The matrices are rebuilt on each call, so
 * a conversion follows the current transform, fields and window size.
 */
#include "platform/render/camera.h"

#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/render/render_system.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/scene.h"

#include <glm/ext/matrix_clip_space.hpp>

namespace platform {

void Camera::Reflect(TypeBuilder<Camera>& type) {
    type.Field("fieldOfView", &Camera::fieldOfView, 1.0f, 179.0f)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("viewport", &Camera::viewport);
}

void Camera::OnEnable() { engine().NoteDrawnChange(); }
void Camera::OnDisable() { engine().NoteDrawnChange(); }

Camera* Camera::main(const Scene& scene) {
    for (GameObject* o : scene.FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : o->GetComponents<Camera>())
            if (c->enabled()) return c;
    return nullptr;
}

Vec2 Camera::screenSize() const {
    if (const auto* display = engine().subsystem<RenderSystem>()) return display->windowSize();
    return Input::kDefaultWindowSize;
}

Mat4 Camera::ViewMatrix() const {
    // Scale is left out, so scaling the object does not distort the view.
    const Transform& t = transform();
    return glm::inverse(glm::translate(Mat4{1.0f}, t.position()) * glm::mat4_cast(t.rotation()));
}

Mat4 Camera::ProjectionMatrix() const {
    // The aspect is that of the camera's part of the window: half the width of 1280x720 gives
    // 640/720.
    const Vec2 size = screenSize() * Vec2(viewport.z, viewport.w);
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), size.x / std::max(size.y, 1.0f), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec4 clip = ProjectionMatrix() * ViewMatrix() * Vec4(world, 1.0f);
    // In the camera's own plane w is 0, and the small value keeps the division finite. Behind the
    // camera w is negative and x and y come out mirrored, so check z before using them.
    const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    const Vec3 local = Vec3(ViewMatrix() * Vec4(world, 1.0f));
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    const Vec2 size = screenSize();
    return {(viewport.x + v.x * viewport.z) * size.x, (viewport.y + v.y * viewport.w) * size.y, v.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
    const Vec2 size = glm::max(screenSize(), Vec2{1.0f});
    return {(screen.x / size.x - viewport.x) / std::max(viewport.z, 1e-6f),
            (screen.y / size.y - viewport.y) / std::max(viewport.w, 1e-6f), screen.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    // z is the distance in front of the camera: go from the near plane along the ray.
    const Mat4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
    const Vec4 nearPoint = inverse * Vec4(v.x * 2.0f - 1.0f, v.y * 2.0f - 1.0f, -1.0f, 1.0f);
    const Vec4 farPoint = inverse * Vec4(v.x * 2.0f - 1.0f, v.y * 2.0f - 1.0f, 1.0f, 1.0f);
    const Vec3 a = Vec3(nearPoint) / nearPoint.w;
    const Vec3 direction = glm::normalize(Vec3(farPoint) / farPoint.w - a);
    const Vec3 forward = transform().forward();
    const float along = glm::dot(direction, forward);
    const Vec3 origin = transform().position();
    // v.z is depth along forward but the ray is slanted, so it is divided by the cosine between
    // them: 60 degrees off forward, depth 10 lies 20 units along the ray from the camera's
    // position.
    return origin + direction * (v.z / std::max(along, 1e-6f));
}

}  // namespace platform
