#pragma once
// The garage's way into play: the play button, the type-of-race window with the
// career progress, the levels window and the selection window. Each is a PopUp that
// channels of MenuUIEvents show and hide; a hidden window keeps listening.
#include <string_view>
#include <vector>

#include "core/popup.h"
#include "menu/levels_window/level_gui.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

// Opens the type-of-race window. Shown only while the car on show may be driven and
// the type-of-race window is closed, whichever order those news arrive in.
class PlayButton : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::PlayButton";
    static void Reflect(platform::TypeBuilder<PlayButton>& type);

    void ShowTypeOfRace();
    // The car on show is owned (Activate) or not (Disable).
    void Activate();
    void Disable();

    void Start() override;
    void OnDestroy() override;

private:
    void RaceWindowOpened();
    void RaceWindowClosed();
    void Refresh();

    bool _carOwned = true;
    bool _raceWindowOpen = false;
};

// Career or free drive, with the career progress as completed levels out of MaxLevels.
class TypeOfRaceWindow : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::TypeOfRaceWindow";
    static void Reflect(platform::TypeBuilder<TypeOfRaceWindow>& type);

    static constexpr std::string_view LevelsInProgressKey = "LevelsInProgress";
    static constexpr std::string_view CompletedKey = "Completed";
    static constexpr std::string_view ParkingTemplate = "{0}/{1}";

    void ShowLevelsWindow();
    // Shows the count stored by the previous recount; returns it.
    int GetLevelsProgress();
    // Recounts the leading run of completed levels and stores it plus one.
    void SetCareerProgress();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    platform::Ref<platform::Text> _levelsProgress;
};

}  // namespace Kelvaro::Menu

namespace Kelvaro::Menu::LevelsWindow {

// The career's levels, a tile each (made by the grid's LevelTiles).
class LevelsWindow : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::LevelsWindow::LevelsWindow";
    static void Reflect(platform::TypeBuilder<LevelsWindow>& type);

    std::vector<LevelGUI*> levels() const { return gameObject().GetComponentsInChildren<LevelGUI>(true); }

    void Start() override;
    void OnDestroy() override;
};

}  // namespace Kelvaro::Menu::LevelsWindow

namespace Kelvaro::Menu::CanvasSelection {

// A further window whose content is scene data; the garage uses it for the settings.
class CanvasSelection : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::CanvasSelection::CanvasSelection";
    static void Reflect(platform::TypeBuilder<CanvasSelection>& type);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Kelvaro::Menu::CanvasSelection

namespace Kelvaro::Menu {
// The windows above, the level tiles and the rate prompt (rate_prompt.h).
void RegisterGarageWindowComponents(platform::ComponentRegistry& registry);
}  // namespace Kelvaro::Menu
