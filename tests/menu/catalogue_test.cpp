// The garage's car templates are the cars the driving scene spawns: each one must stand on its
// wheels and drive.
#include <gtest/gtest.h>

#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

// Flat ground and the game's own car templates, nothing else.
struct TestRoad {
    // The ground box is 1 high and centred at y -0.5, so its top lies at y 0, the height the cars
    // are started at and measured against. It reaches 200 to each side of the origin.
    TestRoad() {
        test::WriteFile(dir / "scenes/build.json", R"({"scenes": ["Road"]})");
        test::WriteFile(dir / "scenes/Road.json", R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0],
            "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]}]})");
        // The parent folder has to exist first, because the copy creates just the last folder of
        // its target path.
        std::filesystem::create_directories(dir / "templates/Prefabs");
        std::filesystem::copy(test::AssetsDir() / "templates/Prefabs/Cars", dir / "templates/Prefabs/Cars");
    }
    test::TempDir dir;
};

TEST(CarCatalogue, EveryCarStandsOnItsWheelsAndDrivesForward) {
    TestRoad road;
    test::HeadlessGame game({.assets = road.dir.path(), .scene = "Road"});
    ASSERT_TRUE(game.booted()) << game.err();

    std::vector<std::string> errors;
    const auto cars = game.engine().templates().LoadAll("Prefabs/Cars", errors);
    // Without this check an empty or short catalogue would run the loop too few times and still
    // pass.
    ASSERT_GE(cars.size(), 6u);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cars[i]->name());
        const platform::Vec3 start{static_cast<float>(i) * 8.0f, 0.0f, 0.0f};
        auto& car = game.engine().Instantiate(*cars[i], start, platform::Quat{1.0f, 0.0f, 0.0f, 0.0f});
        game.RunSeconds(1.5);
        // A reference to the live transform: the checks after the drive read the new position
        // through it, so it must not be used once the car is destroyed.
        const platform::Transform& t = car.transform();
        EXPECT_GT(t.up().y, 0.98f) << "upright";
        EXPECT_NEAR(t.position().y, 0.0f, 0.2f) << "on its wheels, not sunk or floating";

        auto& controller = *car.GetComponent<platform::vehicle::VehicleController>();
        controller.Move(1.0f, 0.0f, false);
        game.RunSeconds(2.0);
        controller.Move(0.0f, 0.0f, true);
        // The identity rotation faces the car along +z, so forward travel shows in z and drift in
        // x.
        EXPECT_GT(t.position().z - start.z, 3.0f);
        EXPECT_NEAR(t.position().x, start.x, 0.5f) << "straight ahead";
        game.engine().Destroy(car);
        game.RunFrames(1);
    }
}

}  // namespace
