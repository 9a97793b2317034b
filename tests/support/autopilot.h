#pragma once
// A test driver for the career: it drives the scene's car through the active level's route and
// into its bay with the controls a player has (the "Vertical" and "Horizontal" axes), headless
// and deterministic.
//
// The route is the level's "Route" object: its children, in order, are the points to pass, each
// named "Drive" (reach it going forward) or "Reverse" (going backward); the last is the bay's
// centre, where the car stops. Where the direction changes the car stops first. It backs up as a
// keyboard player does: the brake held at a standstill, then let go to coast, the space bar to stop.
// Steering is pure pursuit around the rear axle; speed is held below what the car can still
// brake from before the end of the leg.
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/parking_logic.h"

namespace test {

class Autopilot {
public:
    // The active level of the career and the scene's car; `ok()` says whether both were found.
    explicit Autopilot(platform::Engine& engine);

    bool ok() const { return _level != nullptr && _car != nullptr && !_legs.empty(); }
    platform::vehicle::ParkingLogic* level() const { return _level; }
    // Sets the controls for the next frame.
    void Steer();
    // Lets go of every control.
    void Release();

private:
    struct Leg {
        bool reverse = false;
        std::vector<platform::Vec3> points;  // on the ground, from where the leg starts
    };

    void Hold(float vertical, float horizontal, bool handbrake = false);
    void Brake(float kmh, float steering);
    platform::Vec3 RearAxle() const;
    float Wheelbase() const;

    platform::Engine* _engine;
    platform::vehicle::ParkingLogic* _level = nullptr;
    platform::Ref<platform::vehicle::VehicleController> _car;
    std::vector<Leg> _legs;
    std::size_t _leg = 0;
    std::size_t _segment = 0;  // of the current leg, where the rear axle was last found
    bool _stopping = false;    // at the end of a leg, before the next begins
    bool _coasting = false;    // backing up with the pedal let go, until the car stands
};

// Drives the active level to its end (or `maxSeconds` of game time); the level's result.
// `frame` runs one frame of the game.
template <class RunFrame>
platform::vehicle::LevelResult DriveLevel(platform::Engine& engine, RunFrame frame, double maxSeconds = 300.0) {
    Autopilot pilot(engine);
    if (!pilot.ok()) return platform::vehicle::LevelResult::Playing;
    const double end = engine.time().time() + maxSeconds;
    while (pilot.level()->result() == platform::vehicle::LevelResult::Playing && engine.time().time() < end) {
        pilot.Steer();
        frame();
    }
    pilot.Release();
    return pilot.level()->result();
}

struct LevelRun {
    int level = 0;  // index
    platform::vehicle::LevelResult result = platform::vehicle::LevelResult::Playing;
    float seconds = 0.0f;
    float limit = 0.0f;
    int touches = 0;
    int stars = 0;
};

// Plays the career from the level the driving scene is showing, as a player would: drives each
// level and, once it is won and its finish window is up, takes the window's next button.
// Stops after `levels` levels or at the first that is not won.
template <class RunFrame>
std::vector<LevelRun> PlayCareer(platform::Engine& engine, RunFrame frame, int levels) {
    std::vector<LevelRun> runs;
    const auto runUntil = [&](auto done, double seconds) {
        const double end = engine.time().time() + seconds;
        while (!done() && engine.time().time() < end) frame();
        return done();
    };
    for (int i = 0; i < levels; ++i) {
        if (!runUntil([&] { return Autopilot(engine).ok(); }, 10.0)) break;
        Autopilot probe(engine);
        platform::vehicle::ParkingLogic& level = *probe.level();
        const platform::Scene* scene = engine.activeScene();
        LevelRun run{level.levelIndex, DriveLevel(engine, frame), 0.0f, level.timeLimit, 0, 0};
        run.seconds = level.elapsed();
        run.touches = level.touches();
        run.stars = level.stars();
        runs.push_back(run);
        if (run.result != platform::vehicle::LevelResult::Won) break;
        platform::GameObject* next = scene->FindByPath("/Canvas/LevelFinished/Panel/NextButton");
        if (!next || !runUntil([&] { return next->activeInHierarchy(); }, 3.0)) break;
        if (auto* button = next->GetComponent<platform::Button>(); !button || !button->Press()) break;
        if (i + 1 < levels && !runUntil([&] { return engine.activeScene() != scene; }, 20.0)) break;
    }
    return runs;
}

}  // namespace test
