#include "game/level_setup.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/career.h"
#include "core/pref_keys.h"
#include "game/collidable_object.h"
#include "game/finish.h"
#include "game/game.h"
#include "game/level_popups.h"
#include "game/parking_feedback.h"
#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/scene_enum.h"

namespace Kelvaro::Game {

void ModeSetter::Reflect(platform::TypeBuilder<ModeSetter>& type) {
    type.Field("_levelsAssets", &ModeSetter::_levelsAssets).Field("_freemodeAssets", &ModeSetter::_freemodeAssets);
}

void ModeSetter::Awake() {
    _allAssets = {&_freemodeAssets, &_levelsAssets};
    SetMode();
}

void ModeSetter::SetMode() {
    const std::string mode = engine().prefs().GetString(_modePrefName, _defaultMode);
    // A text that names no scene counts as the garage's 0, which keeps free driving.
    const auto parsed = static_cast<std::size_t>(Scenes::ParseSceneEnum(mode).value_or(Scenes::SceneEnum::Garage));
    std::size_t kept = 0;
    for (std::size_t position = 0; position < _allAssets.size(); ++position) {
        if (position == parsed) kept = position;
        else DisableMode(*_allAssets[position]);
    }
    EnableMode(*_allAssets[kept]);
}

void ModeSetter::EnableMode(const ObjectGroup& group) {
    for (const auto& object : group)
        if (object) object->SetActive(true);
}

void ModeSetter::DisableMode(const ObjectGroup& group) {
    for (const auto& object : group)
        if (object) object->SetActive(false);
}

void LevelsSetup::Reflect(platform::TypeBuilder<LevelsSetup>& type) {
    type.Base<PopUp>().Field("_instantiateCarScript", &LevelsSetup::_instantiateCarScript);
}

int LevelsSetup::GetCurrentLVL() const { return engine().prefs().GetInt(PrefKeys::LevelID, 0); }

void LevelsSetup::Awake() {
    SetMode();
    // Every level shows how its park is going, from the same one helper beside the levels.
    if (!gameObject().GetComponent<ParkingFeedback>()) gameObject().AddComponent<ParkingFeedback>();
}

void LevelsSetup::SetMode() {
    platform::Transform& levels = transform();
    const int stored = GetCurrentLVL();
    const int playable = std::min(static_cast<int>(levels.childCount()), MaxLevels);
    // A stored index that names no level (negative, hand-edited, a career that shrank) would
    // leave a career with nothing to park in: play the first level instead, and say so.
    if (playable > 0 && (stored < 0 || stored >= playable)) {
        engine().log().Warning(gameObject().Path() + ": LevelID " + std::to_string(stored) +
                               " names no level; level 1 is played");
        if (stored < MaxLevels) engine().prefs().SetInt(PrefKeys::LevelID, 0);  // MaxLevels and more: reset below
    }
    for (std::size_t i = 0; i < levels.childCount(); ++i) {
        // Past the last level (the next-level button does not stop at it): the career starts over.
        // So only the first MaxLevels children can ever match.
        if (GetCurrentLVL() >= MaxLevels) engine().prefs().SetInt(PrefKeys::LevelID, 0);
        const int current = GetCurrentLVL();
        if (current < 0 || static_cast<std::size_t>(current) != i) continue;
        platform::Transform& level = levels.GetChild(i);
        level.gameObject().SetActive(true);
        // A level without a spawn point leaves the car where scene data puts it.
        if (level.childCount() == 0)
            engine().log().Warning(level.gameObject().Path() + " has no spawn point; the car starts at the scene's own");
        else if (InstantiateCar* spawner = _instantiateCarScript.get())
            spawner->spawnTransform = &level.GetChild(0).gameObject();
    }
}

void InstantiateCar::Reflect(platform::TypeBuilder<InstantiateCar>& type) {
    type.Field("_carPrefabsFolderPath", &InstantiateCar::_carPrefabsFolderPath)
        .Field("spawnTransform", &InstantiateCar::spawnTransform);
}

std::vector<platform::TemplateRef> InstantiateCar::CarTemplates() const {
    std::vector<std::string> errors;
    std::vector<platform::TemplateRef> all = engine().templates().LoadAll(_carPrefabsFolderPath, errors);
    // A broken car file shifts every later car's index: worth a line, though the scene goes on.
    for (const std::string& error : errors) engine().log().Warning(error);

    const platform::TypeInfo* controller = engine().registry().Of<platform::vehicle::VehicleController>();
    std::erase_if(all, [&](const platform::TemplateRef& car) {
        const platform::Json& components = car->root().value("components", platform::Json::array());
        for (const platform::Json& component : components)
            if (component.contains("type") && component["type"].is_string() &&
                engine().registry().Find(component["type"].get<std::string>()) == controller)
                return false;
        return true;
    });
    return all;
}

void InstantiateCar::Start() {
    const std::vector<platform::TemplateRef> cars = CarTemplates();
    if (cars.empty()) return;
    const platform::PreferenceStore& prefs = engine().prefs();
    const int stored = prefs.HasKey(CarIndexKey) ? prefs.GetInt(CarIndexKey) : 0;
    // An index this scene has no car for (a catalogue that shrank, a hand-edited store): drive
    // the first car rather than nothing.
    const std::size_t index =
        stored >= 0 && static_cast<std::size_t>(stored) < cars.size() ? static_cast<std::size_t>(stored) : 0;
    if (!spawnTransform) engine().log().Warning(gameObject().Path() + ": no spawn point; the car starts here");
    const platform::Transform& spawn = spawnTransform ? spawnTransform->transform() : transform();
    engine().Instantiate(*cars[index], spawn.position(), spawn.rotation());
}

void NextLevelButton::Reflect(platform::TypeBuilder<NextLevelButton>& type) {
    type.Operation("IncreaseLevelIndex", &NextLevelButton::IncreaseLevelIndex);
}

void NextLevelButton::IncreaseLevelIndex() {
    platform::PreferenceStore& prefs = engine().prefs();
    // At the top of the int range there is no next level to name; the level setup resets
    // anything from MaxLevels up to the first level anyway.
    // Absent, the level played was the first (the level setup's default too), so next is the second.
    const int level = prefs.GetInt(PrefKeys::LevelID, 0);
    prefs.SetInt(PrefKeys::LevelID, level < std::numeric_limits<int>::max() ? level + 1 : level);
}

namespace {
// A level past MaxLevels would never be played, and a tile without its level leads nowhere.
// Said by --check-scenes; the game itself plays around it (the first level, a warning).
void CheckCareerLevels(const platform::Scene& scene, std::vector<std::string>& problems) {
    for (const LevelsSetup* setup : scene.FindObjectsOfType<LevelsSetup>(true)) {
        const platform::Transform& levels = setup->transform();
        const std::string where = setup->gameObject().Path() + ": ";
        if (levels.childCount() != static_cast<std::size_t>(MaxLevels))
            problems.push_back(where + "the career has " + std::to_string(levels.childCount()) +
                               " levels but the game MaxLevels = " + std::to_string(MaxLevels) +
                               " (core/career.h), a tile each in the garage; make them agree");
        for (std::size_t i = 0; i < levels.childCount(); ++i) {
            const platform::GameObject& level = levels.GetChild(i).gameObject();
            const auto* logic = level.GetComponent<platform::vehicle::ParkingLogic>();
            if (!logic) problems.push_back(where + level.name() + " (level " + std::to_string(i + 1) + ") has no ParkingLogic");
            else if (logic->levelIndex != static_cast<int>(i))
                problems.push_back(where + level.name() + " is level " + std::to_string(i + 1) + " but its levelIndex is " +
                                   std::to_string(logic->levelIndex) + " (it must be " + std::to_string(i) + ")");
        }
    }
}
}  // namespace

void RegisterGameComponents(platform::ComponentRegistry& registry) {
    registry.Add<ModeSetter>();
    registry.Add<LevelsSetup>();
    registry.Add<InstantiateCar>();
    registry.Add<NextLevelButton>();
    registry.AddSceneCheck(CheckCareerLevels);
    RegisterLevelPopupComponents(registry);
    registry.Add<Finish>();
    registry.Add<CollidableObject>();
    RegisterParkingFeedback(registry);
}

}  // namespace Kelvaro::Game
