#pragma once
// The test track: flat ground, the test car at the origin facing +Z, and career level 0 with its
// bay 14 m ahead and an obstacle wall 7 m behind.
#include <cmath>

#include "platform/physics/components/components.h"
#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace test::track {

inline GameSetup TrackSetup(std::vector<std::string> prefs = {}) {
    return {.assets = FixturesDir() / "vehicle", .scene = "TestTrack", .setPrefs = std::move(prefs)};
}

inline platform::vehicle::VehicleController& Car(HeadlessGame& game) {
    return *platform::vehicle::VehicleController::FindFirst(game.scene());
}

inline platform::vehicle::ParkingLogic& Level(HeadlessGame& game) {
    return *game.Get<platform::vehicle::ParkingLogic>("/Level0");
}

// Degrees from +Z, growing toward +X (a right turn).
inline float Heading(const platform::Transform& t) {
    const platform::Vec3 forward = t.forward();
    return glm::degrees(std::atan2(forward.x, forward.z));
}

// Holds the inputs for `seconds`.
inline void Drive(HeadlessGame& game, float seconds, float throttle, float steering = 0.0f, bool handbrake = false) {
    Car(game).Move(throttle, steering, handbrake);
    game.RunSeconds(seconds);
}

}  // namespace test::track
