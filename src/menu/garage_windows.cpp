/*
 * Controls the garage's play button and pop-up windows through the channels of MenuUIEvents. A
 * click method only sends an event, and the listeners bound in Start or Awake change what is
 * shown, so the windows here never call one another. The type-of-race window closes the loop: its
 * hide event is what tells the play button that it may return. Stored preferences carry the chosen
 * car, the bought flags and the career count. Each listener added here is removed again in
 * OnDestroy.
 */
#include "menu/garage_windows.h"

#include <algorithm>
#include <string>

#include "core/career.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "menu/rate_prompt.h"
#include "menu/window_state.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::Menu {
namespace {

using Listener = Callback<void()>;

// "{0}/{1}" with the two numbers in place of their markers.
std::string FormatProgress(std::string_view pattern, int completed, int total) {
    // One pass from left to right: a marker may repeat, and anything that is not exactly {0} or
    // {1} is copied unchanged. "{0}/{1}" with 3 and 10 gives "3/10".
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The length test keeps the look-ahead inside the pattern, so an unfinished "{0" at the
        // end is copied as plain text.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            (pattern[i + 1] == '0' || pattern[i + 1] == '1')) {
            text += std::to_string(pattern[i + 1] == '0' ? completed : total);
            // With the loop's own increment this passes all three characters of the marker.
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace

// --- PlayButton --------------------------------------------------------------

void PlayButton::Reflect(platform::TypeBuilder<PlayButton>& type) {
    type.Base<PopUp>()
        .Operation("ShowTypeOfRace", &PlayButton::ShowTypeOfRace)
        .Operation("Activate", &PlayButton::Activate)
        .Operation("Disable", &PlayButton::Disable);
}

// The button does not hide itself here; RaceWindowOpened listens on this same channel and does it.
void PlayButton::ShowTypeOfRace() { MenuUIEvents::SendTypeOfRaceButtonClicked(); }

// Ownership alone does not show the button: while the race window is open, Refresh keeps it hidden
// until that window closes.
void PlayButton::Activate() {
    _carOwned = true;
    Refresh();
}

void PlayButton::Disable() {
    _carOwned = false;
    Refresh();
}

void PlayButton::RaceWindowOpened() {
    _raceWindowOpen = true;
    Refresh();
}

void PlayButton::RaceWindowClosed() {
    _raceWindowOpen = false;
    Refresh();
}

// The carousel announces ownership only when the car changes, not when the garage opens
// on a remembered car, and the type-of-race window announces its close on every hide. Taken
// one event at a time, a car browsed to and left unbought would come back playable on the
// next visit; so the button starts from the stored choice and needs both conditions.
void PlayButton::Start() {
    const platform::PreferenceStore& prefs = engine().prefs();
    // A negative stored index is treated as car 0.
    const int car = std::max(prefs.GetInt(PrefKeys::CarIndex, 0), 0);
    // Car 0 counts as owned without a flag; any other car needs a stored 1. Index 3 with no flag
    // reads 0, so the button starts hidden.
    _carOwned = car == 0 || prefs.GetInt(PrefKeys::Indexed(PrefKeys::BoughtCar, car), 0) == 1;

    MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Subscribe(Listener::Bind<&PlayButton::RaceWindowClosed>(this));
    MenuUIEvents::OnTypeOfRaceButtonClicked.Subscribe(Listener::Bind<&PlayButton::RaceWindowOpened>(this));
    // Ordinary and special cars share the same two handlers, so the latest event of either kind
    // decides _carOwned.
    MenuUIEvents::OnChoosingCar.Subscribe(Listener::Bind<&PlayButton::Disable>(this));
    MenuUIEvents::OnEndChoosingCar.Subscribe(Listener::Bind<&PlayButton::Activate>(this));
    MenuUIEvents::OnEndChoosingSpecialCar.Subscribe(Listener::Bind<&PlayButton::Activate>(this));
    MenuUIEvents::OnChoosingSpecialCar.Subscribe(Listener::Bind<&PlayButton::Disable>(this));
    // The handlers run only on events, so this call applies the stored choice before any arrives.
    Refresh();
}

// Each Bind must repeat the method and object used in Start to name the same listener; one left
// behind would still point at the destroyed button.
void PlayButton::OnDestroy() {
    MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Unsubscribe(Listener::Bind<&PlayButton::RaceWindowClosed>(this));
    MenuUIEvents::OnTypeOfRaceButtonClicked.Unsubscribe(Listener::Bind<&PlayButton::RaceWindowOpened>(this));
    MenuUIEvents::OnChoosingCar.Unsubscribe(Listener::Bind<&PlayButton::Disable>(this));
    MenuUIEvents::OnEndChoosingCar.Unsubscribe(Listener::Bind<&PlayButton::Activate>(this));
    MenuUIEvents::OnEndChoosingSpecialCar.Unsubscribe(Listener::Bind<&PlayButton::Activate>(this));
    MenuUIEvents::OnChoosingSpecialCar.Unsubscribe(Listener::Bind<&PlayButton::Disable>(this));
}

// The handlers set their flag and then come here, so the order of events does not matter. If an
// unowned car is chosen while the race window is open, closing that window leaves the button
// hidden.
void PlayButton::Refresh() {
    if (_carOwned && !_raceWindowOpen) EnablePopUp();
    else DisablePopUp();
}

// --- TypeOfRaceWindow --------------------------------------------------------

void TypeOfRaceWindow::Reflect(platform::TypeBuilder<TypeOfRaceWindow>& type) {
    type.Base<PopUp>()
        .Field("_levelsProgress", &TypeOfRaceWindow::_levelsProgress)
        .Operation("ShowLevelsWindow", &TypeOfRaceWindow::ShowLevelsWindow)
        .Operation("SetCareerProgress", &TypeOfRaceWindow::SetCareerProgress);
}

void TypeOfRaceWindow::Awake() {
    MenuUIEvents::OnTypeOfRaceButtonClicked.Subscribe(Listener::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Subscribe(Listener::Bind<&PopUp::DisablePopUp>(this));
}

void TypeOfRaceWindow::OnEnable() {
    GetLevelsProgress();
    SetCareerProgress();
}

void TypeOfRaceWindow::Start() {
    // If OnEnable has already run, this read picks up the count it stored.
    GetLevelsProgress();
    SetCareerProgress();
    DisablePopUp();
}

// Every hide, the window's own first-frame one included, gives the garage its play button back.
void TypeOfRaceWindow::OnDisable() { MenuUIEvents::SendCancelTypeOfRaceButtonClicked(); }

void TypeOfRaceWindow::OnDestroy() {
    MenuUIEvents::OnTypeOfRaceButtonClicked.Unsubscribe(Listener::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Unsubscribe(Listener::Bind<&PopUp::DisablePopUp>(this));
}

// The second event hides this window and also reaches PlayButton::RaceWindowClosed, so an owned
// car gets its play button back while the levels window opens.
void TypeOfRaceWindow::ShowLevelsWindow() {
    MenuUIEvents::SendLevelsWindowButtonClicked();
    MenuUIEvents::SendCancelTypeOfRaceButtonClicked();
}

int TypeOfRaceWindow::GetLevelsProgress() {
    // The stored value is ours (1 .. MaxLevels + 1); a damaged store still shows a sane label.
    const int inProgress = engine().prefs().GetInt(LevelsInProgressKey, 1);
    // The store holds one more than the completed count. With MaxLevels at 10, a stored 4 gives 3,
    // a stored 0 gives 0 and a stored 99 gives 10.
    const int completed = std::clamp(inProgress, 1, MaxLevels + 1) - 1;
    if (platform::Text* label = _levelsProgress.get()) label->text = FormatProgress(ParkingTemplate, completed, MaxLevels);
    return completed;
}

// Only the presence of a key counts, not its value, and the first gap ends the run: keys for 0, 1
// and 3 give 2 completed, stored as 3.
void TypeOfRaceWindow::SetCareerProgress() {
    platform::PreferenceStore& prefs = engine().prefs();
    // The career has MaxLevels levels; stray keys past the last one must not show 11/10.
    int completed = 0;
    while (completed < MaxLevels && prefs.HasKey(PrefKeys::Indexed(CompletedKey, completed))) ++completed;
    // With every level done this stores MaxLevels + 1, the upper bound that GetLevelsProgress
    // accepts.
    prefs.SetInt(LevelsInProgressKey, completed + 1);
}

}  // namespace Kelvaro::Menu

// --- LevelsWindow ------------------------------------------------------------

namespace Kelvaro::Menu::LevelsWindow {

void LevelsWindow::Reflect(platform::TypeBuilder<LevelsWindow>& type) {
    type.Base<PopUp>();
}

void LevelsWindow::Start() {
    // TypeOfRaceWindow::ShowLevelsWindow sends this event; the listener is in place before the
    // window hides itself below.
    MenuUIEvents::OnLevelsWindowButtonClicked.Subscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelLevelsWindowButtonClicked.Subscribe(Callback<void()>::Bind<&PopUp::DisablePopUp>(this));
    DisablePopUp();
}

void LevelsWindow::OnDestroy() {
    MenuUIEvents::OnLevelsWindowButtonClicked.Unsubscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelLevelsWindowButtonClicked.Unsubscribe(Callback<void()>::Bind<&PopUp::DisablePopUp>(this));
}

}  // namespace Kelvaro::Menu::LevelsWindow

// --- CanvasSelection ---------------------------------------------------------

namespace Kelvaro::Menu::CanvasSelection {

void CanvasSelection::Reflect(platform::TypeBuilder<CanvasSelection>& type) { type.Base<PopUp>(); }

// Two channels open this window and one closes it. It hides itself already in Awake, whereas the
// levels window does so in Start.
void CanvasSelection::Awake() {
    MenuUIEvents::OnShowCanvasSelection.Subscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCanvasSelectionButtonClicked.Subscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelCanvasSelectionButtonClicked.Subscribe(Callback<void()>::Bind<&PopUp::DisablePopUp>(this));
    DisablePopUp();
}

void CanvasSelection::OnDestroy() {
    MenuUIEvents::OnShowCanvasSelection.Unsubscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCanvasSelectionButtonClicked.Unsubscribe(Callback<void()>::Bind<&PopUp::EnablePopUp>(this));
    MenuUIEvents::OnCancelCanvasSelectionButtonClicked.Unsubscribe(Callback<void()>::Bind<&PopUp::DisablePopUp>(this));
}

}  // namespace Kelvaro::Menu::CanvasSelection

// --- Registration ------------------------------------------------------------

namespace Kelvaro::Menu {

void RegisterGarageWindowComponents(platform::ComponentRegistry& registry) {
    registry.Add<PlayButton>();
    registry.Add<TypeOfRaceWindow>();
    registry.Add<LevelsWindow::LevelGUIData>();
    registry.Add<LevelsWindow::LevelGUI>();
    registry.Add<LevelsWindow::LevelTiles>();
    // In this namespace LevelsWindow names the nested namespace, so the class needs the doubled
    // name; CanvasSelection below is the same.
    registry.Add<LevelsWindow::LevelsWindow>();
    registry.Add<CanvasSelection::CanvasSelection>();
    // The rate prompt and window state components are added here too, so a caller that uses this
    // function should not register them again.
    RegisterRatePromptComponents(registry);
    RegisterWindowStateComponents(registry);
}

}  // namespace Kelvaro::Menu
