#pragma once
// Boot and scene loading: the boot's wait for the garage, load requests that
// become switches (recording the play mode first), and small loaders.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/engine.h"
#include "scenes/scene_enum.h"

namespace Kelvaro::Scenes {

// Turns load requests from channels and bound buttons into scene switches.
class SceneLoader : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Scenes::SceneLoader";
    static void Reflect(platform::TypeBuilder<SceneLoader>& type);

    void LoadLevels();
    void LoadTraffic();
    void LoadGarage();
    // The boot routine: waits `time` seconds of game time, then switches to the garage.
    platform::TimedRoutine LoadGarageAfterTime(int time);

    void Start() override;
    void OnDestroy() override;

private:
    void LoadCity();

    const std::string _modePrefName = "CurrentScene";
    const std::string _firstLaunchPref = "IsFirstLaunch";
};

// The boot scene's loader: two seconds of game time after its first frame, the garage.
class MainSceneLoader : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Scenes::MainSceneLoader";
    static void Reflect(platform::TypeBuilder<MainSceneLoader>& type);

    static constexpr int Time = 2;

    void Start() override;
    const SceneLoader* loader() const { return _loader.get(); }

private:
    platform::Ref<SceneLoader> _loader;
};

}  // namespace Kelvaro::Scenes

// Loads a scene by name at once, with no animation and no ad.
class LoadSceneButton : public platform::Component {
public:
    static constexpr std::string_view TypeName = "LoadSceneButton";
    static void Reflect(platform::TypeBuilder<LoadSceneButton>& type);
    void Load();

private:
    std::string _sceneName = "Scene2";
};

// Loads a scene at once behind a loading indicator, and quits the game.
class MainMenu : public platform::Component {
public:
    static constexpr std::string_view TypeName = "MainMenu";
    static void Reflect(platform::TypeBuilder<MainMenu>& type);
    void LoadLevel(std::string name);
    void Exit();

    platform::Ref<platform::GameObject> Loading;
};

// Activates the level object of the stored career level.
class LevelLoader : public platform::Component {
public:
    static constexpr std::string_view TypeName = "LevelLoader";
    static void Reflect(platform::TypeBuilder<LevelLoader>& type);
    void Start() override;

    std::vector<platform::Ref<platform::GameObject>> Levels;
};

// Hides its own object in the garage.
class MenuCamera : public platform::Component {
public:
    static constexpr std::string_view TypeName = "MenuCamera";
    void Start() override;
};

namespace Kelvaro::Menu::MainCamera {

// Hides its own object when told to (it never shows anything, despite the name).
class MainCamera : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::MainCamera::MainCamera";
    static void Reflect(platform::TypeBuilder<MainCamera>& type);
    void Enable();
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Kelvaro::Menu::MainCamera

namespace Kelvaro::Scenes {
void RegisterSceneComponents(platform::ComponentRegistry& registry);
}
