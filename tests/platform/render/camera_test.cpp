// Camera conversions between world, viewport and screen.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "support/test_support.h"

namespace {

TEST(Camera, ConvertsBetweenWorldViewportAndScreen) {
    test::HeadlessGame game({.scene = "City"});
    auto& object = game.engine().CreateObject("Eye");
    object.transform().SetPosition({0, 2, 0});
    auto& camera = object.AddComponent<platform::Camera>();

    // The eye stands at height 2 with no rotation set, so a point 10 ahead on +Z falls mid-view.
    // Viewport z is the distance ahead in world units, not a 0 to 1 depth.
    const platform::Vec3 centre = camera.WorldToViewportPoint({0, 2, 10});
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    EXPECT_GT(camera.WorldToViewportPoint({3, 2, 10}).x, 0.5f) << "+X is to the right";
    EXPECT_GT(camera.WorldToViewportPoint({0, 4, 10}).y, 0.5f) << "+Y is up";

    const platform::Vec3 screen = camera.WorldToScreenPoint({0, 2, 10});
    // Half the width is 640 and half the height 360, so these checks hold only for a 1280 by 720
    // screen.
    EXPECT_NEAR(screen.x, 640.0f, 0.05f);
    EXPECT_NEAR(screen.y, 360.0f, 0.05f);
    const platform::Vec3 back = camera.ScreenToViewportPoint(screen);
    EXPECT_NEAR(back.x, 0.5f, 1e-4f);

    // Off centre, the field of view and aspect affect the result; at the centre they cancel out.
    const platform::Vec3 corner{0.9f, 0.2f, 25.0f};
    const platform::Vec3 world = camera.ViewportToWorldPoint(corner);
    const platform::Vec3 again = camera.WorldToViewportPoint(world);
    EXPECT_NEAR(again.x, corner.x, 1e-3f);
    EXPECT_NEAR(again.y, corner.y, 1e-3f);
    EXPECT_NEAR(again.z, corner.z, 1e-3f);

    // Adding a camera to Eye does not displace the scene's main one.
    EXPECT_EQ(platform::Camera::main(game.scene())->gameObject().name(), "Main Camera");
}

}  // namespace
