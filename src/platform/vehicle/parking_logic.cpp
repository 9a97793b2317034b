/*
 * Runs a level as a one-way state machine: Update follows the clock and the parked time, while
 * collisions arrive between updates through the sensor it puts on the car. Win and Fail are the
 * two ways out of Playing and do not check the state themselves, so Update, Touch and
 * EnterDeathZone test it first and the first ending stands. Scene references may be empty, and
 * each use checks for that.
 */
#include "platform/vehicle/parking_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/log.h"
#include "platform/physics/components/collider.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/template_keys.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform::vehicle {

void ParkingLogic::Reflect(TypeBuilder<ParkingLogic>& type) {
    type.Field("levelIndex", &ParkingLogic::levelIndex)
        .Field("timeLimit", &ParkingLogic::timeLimit)
        .Field("bay", &ParkingLogic::bay)
        .Field("baySize", &ParkingLogic::baySize)
        .Field("obstacleTag", &ParkingLogic::obstacleTag)
        .Field("maxTouches", &ParkingLogic::maxTouches)
        .Field("touchCooldown", &ParkingLogic::touchCooldown)
        .Field("parkedSpeedKmh", &ParkingLogic::parkedSpeedKmh)
        .Field("parkedSeconds", &ParkingLogic::parkedSeconds)
        .Field("touchLabel", &ParkingLogic::touchLabel)
        .Field("finishWindow", &ParkingLogic::finishWindow)
        .Field("finishTrigger", &ParkingLogic::finishTrigger)
        .Field("failureWindow", &ParkingLogic::failureWindow);
}

int ParkingLogic::Rating(int touches, float timeLeft, float limit) {
    // With a limit of 90, one touch and 25 seconds left give 3 - 1 - 1 = 1 star; exactly 30 left
    // is not late. The floor at 0 matters from two touches and a late finish on.
    const int late = Late(timeLeft, limit) ? 1 : 0;
    return std::max(3 - touches - late, 0);
}

void ParkingLogic::Start() {
    // Scene data with a piece missing still plays: say which, so that it gets mended.
    const auto missing = [&](const char* what) {
        engine().log().Warning(gameObject().Path() + ": ParkingLogic has no " + what);
    };
    if (!bay) missing("bay; the level cannot be won");
    if (!touchLabel) missing("touch label");
    if (!finishWindow) missing("finish window");
    if (!failureWindow) missing("failure window");
    // Replaces the label's authored text with 0 before the first touch.
    ShowTouches();
}

void ParkingLogic::Update() {
    if (_result != LevelResult::Playing) return;
    if (!_car) {
        // The car may be spawned after the level starts; take it the moment it is there.
        if (VehicleController* car = VehicleController::FindFirst(gameObject().scene())) {
            _car = car;
            car->gameObject().AddComponent<ParkingTouchSensor>().level = this;
        }
    }
    const float dt = engine().time().deltaTime();
    // The frame in which the clock was started adds nothing: started in frame 10, it first adds
    // the delta of frame 11. The initial -1 matches no frame, so an untouched clock counts from
    // the first update.
    if (_clockRunning && _clockChanged != engine().time().frameCount()) _elapsed += dt;
    // CarInBay comes first because it is false without a car, which keeps the dereference after it
    // from running on an empty reference. One frame outside the bay or at speed sets the count
    // back to zero.
    _parkedFor = CarInBay() && std::abs(_car->SpeedKmh()) < parkedSpeedKmh ? _parkedFor + dt : 0.0f;
    // A car that comes to rest in the bay on the last frame has still made it.
    if (_parkedFor >= parkedSeconds) Win();
    else if (_elapsed >= timeLimit) Fail(LevelResult::OutOfTime);
}

void ParkingLogic::RunClock(bool running) {
    // A repeated call must not renew _clockChanged: a caller asking for true every frame would
    // otherwise hold the clock still.
    if (running == _clockRunning) return;
    _clockRunning = running;
    _clockChanged = engine().time().frameCount();
}

bool ParkingLogic::CarInBay() const {
    const VehicleController* car = _car.get();
    const GameObject* box = bay.get();
    if (!car || !box) return false;
    // A baySize of 3, 2, 6 allows 1.5, 1 and 3 either way from the centre, the limit itself
    // included. Only the wheels' contact points are tested, so the bodywork may overhang.
    const Vec3 half = baySize * 0.5f;
    for (int i = 0; i < physics::kWheelCount; ++i) {
        const physics::WheelState wheel = car->Wheel(i);
        const Vec3 local = box->transform().InverseTransformPoint(wheel.contactPoint);
        if (!wheel.onGround || glm::any(glm::greaterThan(glm::abs(local), half))) return false;
    }
    return true;
}

bool ParkingLogic::IsObstacle(const Collision& collision) const {
    const GameObject& other = *collision.gameObject;
    // The tag may sit on the collision's object or on the one holding the struck collider. Another
    // car needs no tag; the address comparison excludes the player's own. Needs _car set, which
    // Touch checks beforehand.
    return other.CompareTag(obstacleTag) || collision.collider->gameObject().CompareTag(obstacleTag) ||
           (other.GetComponent<VehicleController>() != nullptr && &other != &_car->gameObject());
}

void ParkingLogic::Touch(const Collision& collision) {
    if (_result != LevelResult::Playing || !_car || !IsObstacle(collision)) return;
    const double now = engine().time().time();
    // Entries whose reference has become empty go first, so the list does not grow with vanished
    // obstacles.
    std::erase_if(_lastContact, [](const auto& entry) { return !entry.first; });
    const auto known = std::find_if(_lastContact.begin(), _lastContact.end(),
                                    [&](const auto& entry) { return entry.first.get() == collision.gameObject; });
    if (known != _lastContact.end()) {
        // Still the same touch while contacts keep beginning within the cooldown.
        const bool same = now - known->second < touchCooldown;
        // Renewed even when the contact is not counted, so the window slides: with a cooldown of
        // 1, contacts at 0, 0.8 and 1.6 seconds are one touch, and one at 2.7 is the next.
        known->second = now;
        if (same) return;
    } else {
        _lastContact.emplace_back(collision.gameObject, now);
    }
    ++_touches;
    ShowTouches();
    if (_touches >= maxTouches) Fail(LevelResult::TooManyTouches);
}

void ParkingLogic::ShowTouches() {
    if (Text* label = touchLabel.get()) label->text = std::to_string(_touches);
}

void ParkingLogic::Win() {
    _result = LevelResult::Won;
    // The time left is passed unclamped: a win on the frame that passes the limit gives a negative
    // value, which still rates as late.
    _stars = Rating(_touches, timeLimit - _elapsed, timeLimit);
    PreferenceStore& prefs = engine().prefs();
    const std::string completedKey = keys::Indexed(keys::Completed, levelIndex);
    // Read before the 1 is written below, or no win would ever count as the first.
    _firstWin = prefs.GetInt(completedKey, 0) != 1;
    prefs.SetInt(completedKey, 1);
    const std::string starKey = keys::Indexed(keys::Star, levelIndex);
    if (_stars > prefs.GetInt(starKey, 0)) prefs.SetInt(starKey, _stars);
    const std::string minutesKey = keys::Indexed(keys::Minutes, levelIndex);
    const std::string secondsKey = keys::Indexed(keys::Seconds, levelIndex);
    // A stored time of another type, NaN, infinite or negative is no best time: a finish replaces it.
    const float storedMinutes = prefs.GetFloat(minutesKey, -1.0f);
    const float storedSeconds = prefs.GetFloat(secondsKey, -1.0f);
    const float stored = storedMinutes * 60.0f + storedSeconds;
    // Both parts are tested, not just the sum: 1 minute stored with no seconds would add up to 59
    // and pass for a real time.
    const bool valid = storedMinutes >= 0.0f && storedSeconds >= 0.0f && std::isfinite(stored);
    if (!valid || _elapsed < stored) {
        // 83.5 seconds are stored as 1 and 23.5.
        const float minutes = std::floor(_elapsed / 60.0f);
        prefs.SetFloat(minutesKey, minutes);
        prefs.SetFloat(secondsKey, _elapsed - minutes * 60.0f);
    }
    // By now the result, stars and time are all stored, ready for whatever the activated object
    // reads.
    CutEngine();
    if (finishTrigger) finishTrigger->SetActive(true);
    else if (finishWindow) finishWindow->SetActive(true);
}

void ParkingLogic::EnterDeathZone() {
    if (_result == LevelResult::Playing) Fail(LevelResult::DeathZone);
}

void ParkingLogic::Fail(LevelResult why) {
    _result = why;
    ShowTouches();
    CutEngine();
    if (failureWindow) failureWindow->SetActive(true);
}

void ParkingLogic::CutEngine() {
    if (VehicleController* car = _car.get()) car->enginePower = 0.0f;
}

void ParkingTouchSensor::Reflect(TypeBuilder<ParkingTouchSensor>& type) {
    type.Field("level", &ParkingTouchSensor::level);
}

void ParkingTouchSensor::OnCollisionEnter(const Collision& collision) {
    // The sensor stays on the car, so a level that has been switched off must not go on counting
    // its collisions.
    if (ParkingLogic* logic = level.get(); logic && logic->isActiveAndEnabled()) logic->Touch(collision);
}

}  // namespace platform::vehicle
