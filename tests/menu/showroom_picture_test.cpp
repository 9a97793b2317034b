// The garage's showroom in pictures: the lacquered turntable mirrors the car on show, in the
// paint it has now.
#include <gtest/gtest.h>

#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

// Mean colour (0..255) of the turntable in front of the car, where the default view sees the
// car's mirror image (1280x720).
glm::vec3 InFrontOfTheCar(const platform::render::Image& shot) {
    glm::vec3 sum{0.0f};
    int n = 0;
    for (int y = 530; y < 600; y += 2)
        for (int x = 600; x < 850; x += 2, ++n) sum += test::Pixel(shot, {x, y});
    return sum / static_cast<float>(n);
}

TEST(PictureShowroom, TheTurntableMirrorsTheCarOnShowInItsPaint) {
    const char* const script =
        "0.45 call /Showroom/Turntable/CarReflection PlanarReflection SetEnabled false\n"
        "0.55 call /Showroom/Turntable/CarReflection PlanarReflection SetEnabled true\n"
        "0.56 click /Canvas/PaintPicker/Color5\n";
    const std::vector<double> times = {0.4, 0.5, 0.7};
    const auto shots = test::Shoot(test::kScreenShapes[0], {"--scene", "Garage", "--seconds", "0.8"}, times, script);
    if (shots.size() != times.size()) GTEST_SKIP() << "no GL context on this machine";
    const glm::vec3 red = InFrontOfTheCar(shots[0]), none = InFrontOfTheCar(shots[1]), blue = InFrontOfTheCar(shots[2]);
    EXPECT_GT(red.r - none.r, 20.0f) << "the red car's image " << red.r << " without " << none.r;
    EXPECT_NEAR(red.b, none.b, 12.0f);
    EXPECT_GT(blue.b - none.b, 10.0f) << "repainted blue, its image is blue";
    EXPECT_NEAR(blue.r, none.r, 12.0f);
}

}  // namespace
