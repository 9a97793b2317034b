#pragma once
// Free driving's traffic: a car that drives round a closed loop of waypoints on the road and
// waits for the player's car when it stands in its way.
//
//   {"type": "Kelvaro::City::TrafficCar", "loop": [[-90, 0, -3.5], [-185, 0, -3.5], ...], "speed": 8}
//
// The loop is closed (the last point leads back to the first); the car starts at `startAt`
// metres along it and faces where it goes. It moves its own Transform, so it wants a kinematic
// Rigidbody: the player's car bumps against it without pushing it about. It slows down to stop
// `stopGap` metres (centre to centre) behind the car tagged "Player" when that one is in its
// lane ahead, and drives on once the way is clear. Game time only, so runs repeat exactly.
#include <string_view>
#include <vector>

#include "platform/runtime/engine.h"

namespace Kelvaro::City {

class TrafficCar : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::City::TrafficCar";
    static void Reflect(platform::TypeBuilder<TrafficCar>& type);

    static constexpr std::string_view PlayerTag = "Player";

    std::vector<platform::Vec3> loop;  // world points; heights are ignored (the car stays on the road)
    float startAt = 0.0f;              // metres along the loop
    float speed = 8.0f;                // cruising, metres per second
    float braking = 6.0f;              // metres per second squared, speeding up or slowing down
    float stopGap = 7.0f;              // centre to centre behind the player's car
    float laneHalfWidth = 2.2f;        // how far to the side the player's car still blocks the lane

    void Start() override;
    void Update() override;

    // Metres driven along the loop (0 up to its length), and the speed right now.
    float travelled() const { return _travelled; }
    float currentSpeed() const { return _speed; }
    float loopLength() const { return _length; }

private:
    platform::Vec3 PointAt(float distance) const;
    // The speed the way ahead allows: the cruising one, less when the player's car is close ahead.
    float AllowedSpeed(const platform::Vec3& position, const platform::Vec3& heading);
    void Place();

    std::vector<float> _cumulative;  // loop length up to each point
    float _length = 0.0f;
    float _travelled = 0.0f;
    float _speed = 0.0f;
    platform::Ref<platform::GameObject> _player;
};

}  // namespace Kelvaro::City
