// Every car of the catalogue on the real city's streets, driven with the keys: how it stops.
#include <string>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;
using platform::vehicle::VehicleController;

constexpr int kCars = 6;

// Free driving with car `car`, standing at the start, facing up the avenue.
struct FreeDrive {
    explicit FreeDrive(int car)
        : game({.scene = "City", .setPrefs = {"CurrentScene=text:City", "CarIndex=int:" + std::to_string(car)}}) {
        game.RunSeconds(1.0);
    }
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    platform::Input& input() { return *game.engine().subsystem<platform::Input>(); }
    Vec3 at() { return car().transform().position(); }
    // Up to 30 km/h on the throttle; then the keys in `hold` (none: let go) until it stands.
    // The metres it took.
    float StopFromThirty(const char* hold) {
        input().SetKey("up", true);
        if (!game.RunUntil([&] { return car().SpeedKmh() >= 30.0f; }, 8.0)) return -1.0f;
        input().SetKey("up", false);
        if (hold) input().SetKey(hold, true);
        const Vec3 from = at();
        // The brake key is let go as soon as the car stands, before it would back up.
        const bool stood = game.RunUntil([&] { return car().SpeedKmh() < 0.5f; }, 20.0);
        if (hold) input().SetKey(hold, false);
        return stood ? glm::length(at() - from) : -1.0f;
    }
    test::HeadlessGame game;
};

// Released at 30 km/h every car rolls to rest within 15 to 25 m, as a car in gear does, so an
// overshot bay is a few metres of reverse away; the brake and the handbrake stop it within a
// third of that.
TEST(Handling, EveryCarLetGoAtThirtyStopsWithinTwentyFiveMetresAndBrakedMuchSooner) {
    for (int index = 0; index < kCars; ++index) {
        SCOPED_TRACE("car " + std::to_string(index));
        float coasting = 0.0f;
        for (const char* hold : {static_cast<const char*>(nullptr), "down", "space"}) {
            SCOPED_TRACE(hold ? hold : "let go");
            FreeDrive drive(index);
            ASSERT_TRUE(drive.game.booted()) << drive.game.err();
            const float metres = drive.StopFromThirty(hold);
            ASSERT_GT(metres, 0.0f) << "it reached 30 km/h and stopped";
            if (!hold) {
                EXPECT_GE(metres, 15.0f);
                EXPECT_LE(metres, 25.0f);
                coasting = metres;
            } else {
                EXPECT_LT(metres, coasting / 3.0f);
            }
        }
    }
}

}  // namespace
