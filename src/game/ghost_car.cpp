/*
 * Records the player's car during a career level and replays the stored best run as a tinted copy.
 * Start finds the level, Begin runs once the car exists, and from then on each Update reads the
 * level's clock once and gives that time to both Keep and Drive, so the recorded and the replayed
 * path share one time axis. The two paths stay apart: _run only grows, while _ghost is only read.
 */
#include "game/ghost_car.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/components/physics_system.h"
#include "platform/prefs/ghost_store.h"
#include "platform/render/components.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/vehicle_controller.h"

namespace Kelvaro::Game {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

void GhostCar::Reflect(platform::TypeBuilder<GhostCar>& type) {
    type.Field("_opacity", &GhostCar::_opacity)
        .Field("_tint", &GhostCar::_tint)
        .Operation("SetGhostsShown", &GhostCar::SetGhostsShown);
}

void GhostCar::SetGhostsShown(bool shown) {
    platform::GhostStore(engine().prefs(), engine().log()).SetEnabled(shown);
    for (platform::Transform* part : transform().children()) part->gameObject().SetActive(shown && _ghost.has_value());
}

void GhostCar::Start() {
    _level = gameObject().scene().FindObjectOfType<ParkingLogic>();
    if (!_level) return SetEnabled(false);  // free driving: no level, no ghost
    _run.level = _level->levelIndex;
    // Rounded, not cut: a step of 0.02 s may divide to just under 50, and truncation would give
    // 49. The floor of 1 keeps Keep from dividing by zero. Without a physics system the path's
    // default rate stands.
    if (const auto* physics = engine().subsystem<platform::PhysicsSystem>())
        _run.rate = std::max(1, static_cast<int>(std::lround(1.0f / physics->world().FixedStep())));
}

void GhostCar::Update() {
    if (_done) return;
    if (!_car) {
        // The car is spawned on the level's first frame; the ghost starts with it.
        VehicleController* car = VehicleController::FindFirst(gameObject().scene());
        if (!car) return;
        Begin(*car);
    }
    const float seconds = _level ? _level->elapsed() : 0.0f;
    // Comes before the result is looked at, so the path stored on a win already holds the poses
    // due by this frame.
    if (_car) Keep(*_car, seconds);
    if (_ghost) Drive(seconds);
    if (!_level || _level->result() == LevelResult::Playing) return;
    if (_level->result() == LevelResult::Won) StoreIfBest(seconds);
    // The ghost drives on to its end; only the keeping of the player's path is over.
    _done = !_ghost || seconds >= _ghost->duration();
}

void GhostCar::Begin(VehicleController& car) {
    // Set before any early return below, so the player's path is kept even when there is no ghost
    // to show.
    _car = &car;
    const platform::GhostStore store(engine().prefs(), engine().log());
    const auto record = store.Load(_run.level);
    if (!record) return;
    _storedSeconds = static_cast<float>(record->seconds);
    std::string why;
    // The stored time may differ from the path's by two poses, 0.04 s at 50 a second. The test is
    // a negated <=, so a NaN time is refused as well.
    _ghost = GhostPath::Decode(record->path, _run.level, why);
    // A record keeps its time beside its path: a time the path does not take (a forged 1e-9 s)
    // would stand as the best for ever.
    if (_ghost && !(std::fabs(record->seconds - _ghost->duration()) <= 2.0 / _ghost->rate)) {
        why = "its time, " + std::to_string(record->seconds) + " s, is not its path's, " + std::to_string(_ghost->duration()) + " s";
        _ghost.reset();
    }
    if (!_ghost) {
        engine().log().Warning("Ghost of level " + std::to_string(_run.level + 1) + " ignored: " + why);
        // Zero means no time to beat, so the next win is stored whatever time the refused record
        // claimed.
        _storedSeconds = 0.0f;
        return;
    }
    BuildBody(car.gameObject());
    // The body is built even with ghosts turned off and only hidden, so SetGhostsShown can bring
    // it up in the middle of a level.
    if (!store.enabled())
        for (platform::Transform* part : transform().children()) part->gameObject().SetActive(false);
    Drive(0.0f);
}

// Flattens the car's renderers into direct children of the ghost, each placed relative to the
// car's root. Moving the ghost's own transform then moves them all; the parts keep the arrangement
// they had at this moment, so the wheels do not turn.
void GhostCar::BuildBody(const platform::GameObject& car) {
    const platform::Transform& root = car.transform();
    const platform::Quat toCar = glm::inverse(root.rotation());
    for (const platform::MeshRenderer* source : car.GetComponentsInChildren<platform::MeshRenderer>()) {
        if (source->mesh.empty()) continue;
        const platform::Transform& from = source->transform();
        platform::GameObject& part = engine().CreateObject(from.gameObject().name(), &transform());
        part.transform().SetLocalPosition(root.InverseTransformPoint(from.position()));
        part.transform().SetLocalRotation(toCar * from.rotation());
        part.transform().SetLocalScale(from.lossyScale() / root.lossyScale());
        auto& mesh = part.AddComponent<platform::MeshRenderer>();
        mesh.mesh = source->mesh;
        mesh.materials = source->materials;
        for (platform::Material& m : mesh.materials) {
            // Half the paint, half the tint: pure red with the default tint becomes (0.905, 0.455,
            // 0.5). The alpha is replaced by _opacity, not blended.
            m.color = platform::Color(glm::mix(glm::vec3(m.color), glm::vec3(_tint), 0.5f), _opacity);
            m.emissive = platform::Color(0.0f, 0.0f, 0.0f, 1.0f);
        }
        mesh.castShadows = false;
        mesh.receiveShadows = false;
    }
}

void GhostCar::Drive(float seconds) {
    const GhostPose pose = _ghost->At(seconds);
    transform().SetPositionAndRotation(pose.position, pose.rotation);
}

void GhostCar::Keep(const VehicleController& car, float seconds) {
    // Pose k is the car's at k / rate seconds into the level, blended from the frames either side.
    const GhostPose now{car.transform().position(), car.transform().rotation()};
    if (_run.poses.empty()) _last = {seconds, now};
    // The cap on a run's length, 180000 poses at 50 a second; after that the path simply stops
    // growing.
    const auto limit = static_cast<std::size_t>(_run.rate) * GhostPath::kMaxSeconds;
    for (;;) {
        const float at = static_cast<float>(_run.poses.size()) / static_cast<float>(_run.rate);
        if (at > seconds || _run.poses.size() >= limit) break;
        const float span = seconds - _last.first;
        // With rate 50, one pose kept, the last frame at 0.01 s and this one at 0.05 s, the poses
        // due at 0.02 and 0.04 s get f = 0.25 and 0.75; the one at 0.06 s waits. On the first call
        // the span is 0 and the present pose is taken whole.
        const float f = span > 0.0f ? std::clamp((at - _last.first) / span, 0.0f, 1.0f) : 1.0f;
        _run.poses.push_back({glm::mix(_last.second.position, now.position, f),
                              glm::slerp(_last.second.rotation, now.rotation, f)});
    }
    _last = {seconds, now};
}

void GhostCar::StoreIfBest(float seconds) {
    // Also stops repeated saves: Update may come here on further frames after a win, and by then
    // _storedSeconds equals the winning time.
    if (_storedSeconds > 0.0f && seconds >= _storedSeconds) return;
    platform::GhostStore(engine().prefs(), engine().log()).Save({_run.level, seconds, _run.Encode()});
    _storedSeconds = seconds;
    engine().trace().Event(engine().time(), "ghost-saved " + std::to_string(_run.level));
}

void RegisterGhostComponents(platform::ComponentRegistry& registry) { registry.Add<GhostCar>(); }

}  // namespace Kelvaro::Game
