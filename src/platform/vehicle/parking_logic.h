#pragma once
// The rules of one career level, on the level's object:
//
//   {"name": "Level3", "active": false, "components": [{"type": "ParkingLogic", "levelIndex": 2,
//      "timeLimit": 90, "bay": "/Levels/Level3/Bay", "baySize": [2.8, 2, 5.5],
//      "touchLabel": "/Canvas/Failed/Touches", "finishWindow": "/Canvas/Finished",
//      "failureWindow": "/Canvas/Failed"}],
//    "children": [{"name": "SpawnPoint", "position": [0, 0, -20]}, {"name": "Bay", "position": [4, 0, 12]},
//                 {"name": "Cone", "tag": "Obstacle", ...}]}
//
// The level's first child is its spawn point (the game's level setup places the car there);
// the bay is an oriented box of `baySize` centred on the bay object, in that object's axes and
// units. The car is the scene's first VehicleController, taken on the level's first frame or
// as soon as there is one.
//
// - Touches: a collision beginning between the car and an object tagged `obstacleTag`
//   ("Obstacle"), or another car, counts one. Contacts with the same object that begin again
//   within `touchCooldown` seconds of its last one are the same touch (a scrape along a wall,
//   a cone bouncing back). The touch label shows the count; `maxTouches` (3) fails the level.
// - Time: the limit counts the game seconds in which the player could drive; reaching it fails
//   it. The clock runs from the level's first frame unless the driving input holds it
//   (RunClock): then it counts only the frames between two in which it was running, so it reads
//   0 on the first frame the car takes input.
// - Parking: all four wheels on the ground inside the bay and the car slower than
//   `parkedSpeedKmh`, for `parkedSeconds` without a break, wins the level.
// When the level ends the car's engine is cut. A win stores 1 under "Completed" + levelIndex,
// the stars of its rating under "Star" + levelIndex (kept when better than the stored ones; the
// lowest rating has none) and the time under "Minutes"/"Seconds" + levelIndex (kept when faster:
// whole minutes, and the seconds past them with their fraction), then opens the finish window, or,
// when the level has one, activates its `finishTrigger` (a volume around the bay that the game
// turns into the window as the car is found inside it).
// A loss writes the touches into the touch label and opens the failure window. EnterDeathZone
// (the car drove into water, a pit or off the world) loses the level at once, for that reason.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/registry.h"

namespace platform {
class Text;
struct Collision;
}  // namespace platform

namespace platform::vehicle {

class VehicleController;

enum class LevelResult { Playing, Won, OutOfTime, TooManyTouches, DeathZone };

class ParkingLogic : public Component {
public:
    static constexpr std::string_view TypeName = "ParkingLogic";
    static void Reflect(TypeBuilder<ParkingLogic>& type);

    int levelIndex = 0;
    float timeLimit = 90.0f;  // game seconds
    Ref<GameObject> bay;
    Vec3 baySize{3.0f, 2.0f, 6.0f};
    std::string obstacleTag = "Obstacle";
    int maxTouches = 3;
    float touchCooldown = 1.0f;
    float parkedSpeedKmh = 1.0f;
    float parkedSeconds = 1.0f;
    Ref<Text> touchLabel;
    Ref<GameObject> finishWindow;
    Ref<GameObject> finishTrigger;
    Ref<GameObject> failureWindow;

    // Stars for a win: 3 with no touch and at least a third of the time left; each touch takes
    // one, and so does finishing in the last third of the time. 0 is the lowest rating.
    static int Rating(int touches, float timeLeft, float timeLimit);
    // Finished in the last third of the time: the star that costs.
    static bool Late(float timeLeft, float timeLimit) { return timeLeft < timeLimit / 3.0f; }

    LevelResult result() const { return _result; }
    int touches() const { return _touches; }
    float elapsed() const { return _elapsed; }
    int stars() const { return _stars; }  // of the win; 0 otherwise
    bool firstWin() const { return _firstWin; }  // the win was the level's first
    float timeLeft() const { return std::max(timeLimit - _elapsed, 0.0f); }
    // Whether the clock counts from the next frame on; a change within a frame counts from the
    // frame after, whichever of the two steps runs first.
    void RunClock(bool running);
    bool clockRunning() const { return _clockRunning; }
    // The car stands with its four wheels in the bay.
    bool CarInBay() const;

    // A collision of the car began (told by the ParkingTouchSensor it puts on the car).
    void Touch(const Collision& collision);
    // The car fell into a death zone: the level is lost, unless it has already ended.
    void EnterDeathZone();

    void Start() override;
    void Update() override;

private:
    bool IsObstacle(const Collision& collision) const;
    void ShowTouches();
    void Win();
    void Fail(LevelResult why);
    void CutEngine();

    Ref<VehicleController> _car;
    LevelResult _result = LevelResult::Playing;
    int _touches = 0;
    int _stars = 0;
    bool _firstWin = false;
    float _elapsed = 0.0f;
    float _parkedFor = 0.0f;
    bool _clockRunning = true;
    long _clockChanged = -1;  // the frame in which RunClock last changed it
    std::vector<std::pair<Ref<GameObject>, double>> _lastContact;  // game time of each obstacle's last contact
};

// Put on the car by the level it plays: hands the car's collisions to the level.
class ParkingTouchSensor : public Component {
public:
    static constexpr std::string_view TypeName = "ParkingTouchSensor";
    static void Reflect(TypeBuilder<ParkingTouchSensor>& type);

    Ref<ParkingLogic> level;

    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace platform::vehicle
