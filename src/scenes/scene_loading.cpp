/*
 * Turns requests to change scene into actual switches and sets up what a loaded scene shows.
 * SceneLoader listens to the scene channels, stores the play mode where one applies and hands over
 * to SceneTransition, while the plain buttons call the engine directly. The boot loader runs
 * SceneLoader's timed routine. LevelLoader and the two camera components then switch objects on or
 * off, and RegisterSceneComponents makes the component types and the scene check known to the
 * registry.
 */
#include "scenes/scene_loading.h"

#include <algorithm>
#include <limits>

#include "core/events.h"
#include "core/pref_keys.h"
#include "platform/base/application.h"
#include "platform/prefs/preference_store.h"
#include "scenes/scene_checks.h"
#include "scenes/scene_transition.h"

namespace Kelvaro::Scenes {
namespace {

using Listener = Kelvaro::Callback<void()>;

}  // namespace

void SceneLoader::Reflect(platform::TypeBuilder<SceneLoader>& type) {
    type.Operation("LoadLevels", &SceneLoader::LoadLevels)
        .Operation("LoadTraffic", &SceneLoader::LoadTraffic)
        .Operation("LoadGarage", &SceneLoader::LoadGarage);
}

// The callbacks hold a pointer to this loader, so each one subscribed here needs its match in
// OnDestroy; otherwise a channel would call a destroyed object.
void SceneLoader::Start() {
    SceneEvents::OnLoadGarage.Subscribe(Listener::Bind<&SceneLoader::LoadGarage>(this));
    SceneEvents::OnLoadLevels.Subscribe(Listener::Bind<&SceneLoader::LoadLevels>(this));
    SceneEvents::OnLoadCity.Subscribe(Listener::Bind<&SceneLoader::LoadTraffic>(this));
}

void SceneLoader::OnDestroy() {
    SceneEvents::OnLoadGarage.Unsubscribe(Listener::Bind<&SceneLoader::LoadGarage>(this));
    SceneEvents::OnLoadLevels.Unsubscribe(Listener::Bind<&SceneLoader::LoadLevels>(this));
    SceneEvents::OnLoadCity.Unsubscribe(Listener::Bind<&SceneLoader::LoadTraffic>(this));
}

// Career and traffic both load the City scene; just the stored mode tells them apart. Here
// "Levels" is stored and City is loaded. The mode is written before the switch so that it is in
// place when the new scene starts.
void SceneLoader::LoadLevels() {
    engine().prefs().SetString(_modePrefName, SceneName(SceneEnum::Levels));
    SceneTransition::SwitchScene(engine(), SceneEnum::City);
}

void SceneLoader::LoadTraffic() {
    engine().prefs().SetString(_modePrefName, SceneName(SceneEnum::City));
    SceneTransition::SwitchScene(engine(), SceneEnum::City);
}

// The stored play mode stays as it was. Despite its key, the preference is a count of these calls:
// 0 when absent, then 1, 2 and so on.
void SceneLoader::LoadGarage() {
    SceneTransition::SwitchScene(engine(), SceneEnum::Garage);
    auto& prefs = engine().prefs();
    // A count at the top of the int range stays there rather than overflow.
    const int loads = prefs.GetInt(_firstLaunchPref, 0);
    prefs.SetInt(_firstLaunchPref, loads < std::numeric_limits<int>::max() ? loads + 1 : loads);
}

void SceneLoader::LoadCity() { SceneTransition::SwitchScene(engine(), SceneEnum::City); }

// Switches directly instead of through LoadGarage, so the boot does not raise the launch count.
// The body uses this loader after the wait, so the loader has to outlive it.
platform::TimedRoutine SceneLoader::LoadGarageAfterTime(int time) {
    co_await platform::WaitForSeconds{static_cast<double>(time)};
    SceneTransition::SwitchScene(engine(), SceneEnum::Garage);
}

void MainSceneLoader::Reflect(platform::TypeBuilder<MainSceneLoader>& type) {
    type.Field("_loader", &MainSceneLoader::_loader);
}

void MainSceneLoader::Start() {
    // The routine runs on this component although its body belongs to the loader. With no loader
    // set, nothing is scheduled and the boot scene stays.
    if (SceneLoader* loader = _loader.get()) StartRoutine(loader->LoadGarageAfterTime(Time));
}

void RegisterSceneComponents(platform::ComponentRegistry& registry) {
    registry.Add<SceneTransition>();
    registry.Add<SceneLoader>();
    registry.Add<MainSceneLoader>();
    registry.Add<LoadSceneButton>();
    registry.Add<MainMenu>();
    registry.Add<LevelLoader>();
    registry.Add<MenuCamera>();
    registry.Add<Kelvaro::Menu::MainCamera::MainCamera>();
    registry.AddSceneRule(CheckSceneFlow);
}

}  // namespace Kelvaro::Scenes

void LoadSceneButton::Reflect(platform::TypeBuilder<LoadSceneButton>& type) {
    type.Field("_sceneName", &LoadSceneButton::_sceneName).Operation("Load", &LoadSceneButton::Load);
}

void LoadSceneButton::Load() { engine().LoadScene(_sceneName); }

void MainMenu::Reflect(platform::TypeBuilder<MainMenu>& type) {
    type.Field("Loading", &MainMenu::Loading).Operation("LoadLevel", &MainMenu::LoadLevel).Operation("Exit", &MainMenu::Exit);
}

void MainMenu::LoadLevel(std::string name) {
    // Shown before the load is requested; the indicator is optional.
    if (platform::GameObject* loading = Loading.get()) loading->SetActive(true);
    engine().LoadScene(name);
}

void MainMenu::Exit() { engine().app().Quit(); }

void LevelLoader::Reflect(platform::TypeBuilder<LevelLoader>& type) { type.Field("Levels", &LevelLoader::Levels); }

void LevelLoader::Start() {
    // Everything goes off first, so levels left active in the scene don't show beside the chosen
    // one.
    for (const auto& level : Levels)
        if (level) level->SetActive(false);
    // Also guards the size() - 1 below, which would wrap round to a huge index for an empty list.
    if (Levels.empty()) return;  // nothing to activate
    const int stored = engine().prefs().GetInt(Kelvaro::PrefKeys::LevelID, 0);
    // Clamped at both ends: a negative stored index shows the first level.
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(std::max(stored, 0)), Levels.size() - 1);
    if (const auto& level = Levels[index]) level->SetActive(true);
}

void MenuCamera::Start() {
    const platform::Scene* scene = engine().activeScene();
    // Matches any scene whose name contains "Garage", with that capital; without an active scene
    // the object stays as it is.
    if (scene && scene->name().find("Garage") != std::string::npos) gameObject().SetActive(false);
}

namespace Kelvaro::Menu::MainCamera {

void MainCamera::Reflect(platform::TypeBuilder<MainCamera>& type) { type.Operation("Enable", &MainCamera::Enable); }

void MainCamera::Enable() { gameObject().SetActive(false); }

// Subscribed until destruction, not merely until hidden, so a repeated event just deactivates the
// object again.
void MainCamera::Awake() { MenuUIEvents::OnHideMainCamera.Subscribe(Kelvaro::Callback<void()>::Bind<&MainCamera::Enable>(this)); }

void MainCamera::OnDestroy() {
    MenuUIEvents::OnHideMainCamera.Unsubscribe(Kelvaro::Callback<void()>::Bind<&MainCamera::Enable>(this));
}

}  // namespace Kelvaro::Menu::MainCamera
