/*
 * Moves a car round a closed loop by a single number, the distance travelled, which PointAt turns
 * into a place on the ground plane. Start measures the loop and must run before the rest, since
 * wrapping and lookup depend on _length and _cumulative. Each Update asks AllowedSpeed how fast
 * the player's position lets the car go, eases _speed towards that, advances the distance and
 * places the car.
 */
#include "city/traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace Kelvaro::City {

namespace {

// How far ahead along the loop the car looks to face its way: corners are turned smoothly
// instead of snapping at each point.
constexpr float kAim = 2.5f;

platform::Vec3 Flat(const platform::Vec3& v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void TrafficCar::Reflect(platform::TypeBuilder<TrafficCar>& type) {
    type.Field("loop", &TrafficCar::loop)
        .Field("startAt", &TrafficCar::startAt)
        .Field("speed", &TrafficCar::speed)
        .Field("braking", &TrafficCar::braking)
        .Field("stopGap", &TrafficCar::stopGap)
        .Field("laneHalfWidth", &TrafficCar::laneHalfWidth);
}

void TrafficCar::Start() {
    // _cumulative[i] is the distance from the first point to point i, and the last leg leads back
    // to the first: two points 10 apart give {0, 10} and a length of 20.
    _cumulative.clear();
    _length = 0.0f;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        _cumulative.push_back(_length);
        _length += glm::length(Flat(loop[(i + 1) % loop.size()] - loop[i]));
    }
    // Written as a negation so that a NaN length is refused too. The zero left in _length is what
    // makes Update do nothing.
    if (loop.size() < 2 || !(_length > 0.0f)) {
        engine().log().Warning(gameObject().Path() + ": TrafficCar needs a loop of two distinct points or more; it stays put");
        _length = 0.0f;
        return;
    }
    // The double fmod brings negative starts into range as well: on a loop of 100, -10 becomes 90
    // and 250 becomes 50.
    _travelled = std::fmod(std::fmod(startAt, _length) + _length, _length);
    _speed = speed;
    Place();
}

void TrafficCar::Update() {
    if (_length <= 0.0f) return;
    const float dt = engine().time().deltaTime();
    const platform::Vec3 position = Flat(transform().position());
    const platform::Vec3 heading = PointAt(_travelled + kAim) - PointAt(_travelled);
    // The heading can be zero where the loop doubles back: with two points 10 apart, distances
    // 8.75 and 11.25 are the same place. Normalizing that would divide by zero.
    const float allowed = AllowedSpeed(position, glm::length(heading) > 0.0f ? glm::normalize(heading) : heading);
    // Speeds up and slows down at the same rate, but never overshoots a stop.
    _speed = allowed < _speed ? std::max(allowed, _speed - braking * dt) : std::min(allowed, _speed + braking * dt);
    _travelled = std::fmod(_travelled + _speed * dt, _length);
    Place();
}

platform::Vec3 TrafficCar::PointAt(float distance) const {
    distance = std::fmod(std::fmod(distance, _length) + _length, _length);
    // Finds the first point beyond the distance, so the one before it starts the leg; entry 0 is
    // 0, so there always is one. With {0, 30, 50}, distance 35 falls on leg 1, and if that leg is
    // 20 long the result lies a quarter along it.
    const auto after = std::upper_bound(_cumulative.begin(), _cumulative.end(), distance);
    const std::size_t i = static_cast<std::size_t>(after - _cumulative.begin()) - 1;
    const platform::Vec3 from = Flat(loop[i]);
    const platform::Vec3 to = Flat(loop[(i + 1) % loop.size()]);
    const float span = glm::length(to - from);
    return span > 0.0f ? from + (to - from) * ((distance - _cumulative[i]) / span) : from;
}

float TrafficCar::AllowedSpeed(const platform::Vec3& position, const platform::Vec3& heading) {
    if (!_player) _player = gameObject().scene().FindWithTag(PlayerTag);
    const platform::GameObject* player = _player.get();
    if (player == nullptr || !player->activeInHierarchy()) return speed;
    const platform::Vec3 offset = Flat(player->transform().position()) - position;
    // With a unit heading, the dot product is the distance ahead and the cross product the
    // distance to the side. A zero heading gives 0 ahead, which counts as a clear road.
    const float ahead = glm::dot(offset, heading);
    const float aside = std::abs(heading.x * offset.z - heading.z * offset.x);
    if (ahead <= 0.0f || aside > laneHalfWidth) return speed;
    // The speed from which braking still stops the car at the gap.
    return std::min(speed, std::sqrt(2.0f * braking * std::max(0.0f, ahead - stopGap)));
}

// Keeps the height the car already has, since PointAt flattens the loop's points, and keeps the
// old rotation when there is no direction to face.
void TrafficCar::Place() {
    const platform::Vec3 here = PointAt(_travelled);
    const platform::Vec3 way = PointAt(_travelled + kAim) - here;
    const float height = transform().position().y;
    const platform::Quat facing = glm::length(way) > 0.0f ? platform::LookRotation(glm::normalize(way)) : transform().rotation();
    transform().SetPositionAndRotation({here.x, height, here.z}, facing);
}

}  // namespace Kelvaro::City
