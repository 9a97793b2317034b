#pragma once
// What the driving scene holds for the mode and level chosen in the garage: the career group or
// the free-driving group ("CurrentScene"), the career level and its spawn point ("LevelID"), the
// chosen car ("CarIndex") placed there, and the finish window's button to the next level.
#include <string>
#include <string_view>
#include <vector>

#include "core/popup.h"
#include "platform/runtime/engine.h"

namespace Kelvaro::Game {

using ObjectGroup = std::vector<platform::Ref<platform::GameObject>>;

// Keeps the group of the stored play mode active and deactivates the other, on creation.
class ModeSetter : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::ModeSetter";
    static void Reflect(platform::TypeBuilder<ModeSetter>& type);

    void Awake() override;

private:
    void SetMode();
    static void EnableMode(const ObjectGroup& group);
    static void DisableMode(const ObjectGroup& group);

    ObjectGroup _levelsAssets;
    ObjectGroup _freemodeAssets;
    // Free driving at position 0, the career at 1: positions are compared with SceneEnum values.
    std::vector<const ObjectGroup*> _allAssets;
    const std::string _modePrefName = "CurrentScene";
    const std::string _defaultMode = "Levels";
};

class InstantiateCar;

// On the parent of the career levels (child i is level index i, its first child the spawn
// point): activates the stored level and hands its spawn point to the car spawner, on creation.
class LevelsSetup : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LevelsSetup";
    static void Reflect(platform::TypeBuilder<LevelsSetup>& type);

    // The stored level index, read anew at every call.
    int GetCurrentLVL() const;

    void Awake() override;

private:
    void SetMode();

    platform::Ref<InstantiateCar> _instantiateCarScript;
};

// Spawns the car chosen in the garage at the spawn point, on its first frame.
class InstantiateCar : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::InstantiateCar";
    static void Reflect(platform::TypeBuilder<InstantiateCar>& type);

    static constexpr std::string_view CarIndexKey = "CarIndex";

    // Where the car is placed; the level setup replaces it in the career.
    platform::Ref<platform::GameObject> spawnTransform;

    void Start() override;

private:
    std::vector<platform::TemplateRef> CarTemplates() const;

    std::string _carPrefabsFolderPath = "Prefabs/Cars";
};

// The finish window's button to the next career level.
class NextLevelButton : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::NextLevelButton";
    static void Reflect(platform::TypeBuilder<NextLevelButton>& type);

    void IncreaseLevelIndex();
};

}  // namespace Kelvaro::Game
