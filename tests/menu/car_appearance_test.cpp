// CarLoad's record of a car's factory look, on small cars built to show each rule.
#include <gtest/gtest.h>

#include "menu/car_appearance.h"
#include "support/test_support.h"

namespace {

struct Recorded {
    std::string key;
    float value;
};

TEST(CarLoad, RecordsTheFactoryLookFromTheFirstRendererOfEachListOnTheFirstFrame) {
    test::HeadlessGame game({.assets = test::FixturesDir() / "car_appearance", .scene = "Cars"});
    ASSERT_TRUE(game.booted()) << game.err();
    EXPECT_FALSE(game.prefs().HasKey("DH7")) << "nothing before the first frame";
    game.RunFrames(1);

    const Recorded expected[] = {
        // Car 7: a pure red body (MeshIndex -1 reads slot 0), no glass, a green neon.
        {"DH7", 0.0f}, {"DS7", 1.0f}, {"DV7", 1.0f}, {"DNH7", 1.0f / 3.0f}, {"DNS7", 1.0f}, {"DNV7", 1.0f},
        // Car 8: slot 2 of the body (green), slot 1 for the glass (blue); the second entries are ignored;
        // a black neon has hue 0 and saturation 0.
        {"DH8", 1.0f / 3.0f}, {"DS8", 1.0f}, {"DV8", 1.0f},
        {"DWindowH8", 2.0f / 3.0f}, {"DWindowS8", 1.0f}, {"DWindowV8", 1.0f},
        {"DNH8", 0.0f}, {"DNS8", 0.0f}, {"DNV8", 0.0f},
    };
    for (const Recorded& r : expected) EXPECT_FLOAT_EQ(game.prefs().GetFloat(r.key, -1.0f), r.value) << r.key;
    for (const char* key : {"DWindowH7", "DWindowS7", "DWindowV7"}) EXPECT_FALSE(game.prefs().HasKey(key)) << key;

    // The body and the first four wheel mounts, of however many the mount holder has.
    const platform::GameObject& car = *game.Object("/Red");
    const auto& load = *car.GetComponent<CarLoad>();
    EXPECT_EQ(load.Body(), &car.transform().GetChild(0));
    EXPECT_EQ(load.StartBody(), platform::Vec3(0.0f, 0.5f, 0.25f));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(load.WheelParents()[i], &car.transform().GetChild(1).GetChild(i)) << i;
}

}  // namespace
