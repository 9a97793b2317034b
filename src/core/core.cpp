/*
 * Makes the core known to the runtime by name. The Reflect bodies list the sends that scene data
 * may bind, and RegisterCoreComponents enters the component types in the registry it is given.
 * Nothing is sent from here: an event goes out when a bound operation is invoked or when code
 * calls the same send directly.
 */
#include "core/core.h"

#include "platform/runtime/registry.h"

// Channel sends, bindable from scene data.
void SceneEvents::Reflect(platform::TypeBuilder<SceneEvents>& type) {
    // Scene data finds an operation by its string, so a method can be renamed freely as long as
    // its string stays; changing the string breaks the scenes that use it.
    type
        .Operation("SendLoadLevels", &SceneEvents::SendLoadLevels)
        .Operation("SendLoadGarage", &SceneEvents::SendLoadGarage)
        .Operation("SendLoadCity", &SceneEvents::SendLoadCity)
        .Operation("SendAllowSceneActivation", &SceneEvents::SendAllowSceneActivation);
}

// SendOnSwitchingCar is not in this list: it takes a catalogue entry, and CarSelection sends it
// from code. The car-choosing sends can be reached both ways. CarSelection::SendOwnership picks
// among them after checking the bought mark, whereas a scene binding raises one without that
// check.
void Kelvaro::Menu::MenuUIEvents::Reflect(platform::TypeBuilder<Kelvaro::Menu::MenuUIEvents>& type) {
    type
        .Operation("SendStarChanged", &Kelvaro::Menu::MenuUIEvents::SendStarChanged)
        .Operation("SendTypeOfRaceButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendTypeOfRaceButtonClicked)
        .Operation("SendCancelTypeOfRaceButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendCancelTypeOfRaceButtonClicked)
        .Operation("SendOnChoosingSpecialCar", &Kelvaro::Menu::MenuUIEvents::SendOnChoosingSpecialCar)
        .Operation("SendOnEndChoosingSpecialCar", &Kelvaro::Menu::MenuUIEvents::SendOnEndChoosingSpecialCar)
        .Operation("SendOnChoosingCar", &Kelvaro::Menu::MenuUIEvents::SendOnChoosingCar)
        .Operation("SendOnEndChoosingCar", &Kelvaro::Menu::MenuUIEvents::SendOnEndChoosingCar)
        .Operation("SendConfirmButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendConfirmButtonClicked)
        .Operation("SendCancelPurchaseButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendCancelPurchaseButtonClicked)
        .Operation("SendLevelsWindowButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendLevelsWindowButtonClicked)
        .Operation("SendCancelLevelsWindowButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendCancelLevelsWindowButtonClicked)
        .Operation("SendCanvasSelectionButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendCanvasSelectionButtonClicked)
        .Operation("SendCancelCanvasSelectionButtonClicked", &Kelvaro::Menu::MenuUIEvents::SendCancelCanvasSelectionButtonClicked)
        .Operation("SendShowCanvasSelection", &Kelvaro::Menu::MenuUIEvents::SendShowCanvasSelection)
        .Operation("SendHideCanvasSelection", &Kelvaro::Menu::MenuUIEvents::SendHideCanvasSelection)
        .Operation("SendShowMrec", &Kelvaro::Menu::MenuUIEvents::SendShowMrec)
        .Operation("SendHideMrec", &Kelvaro::Menu::MenuUIEvents::SendHideMrec)
        .Operation("SendHideMainCamera", &Kelvaro::Menu::MenuUIEvents::SendHideMainCamera);
}

void Kelvaro::Game::GameUIEvents::Reflect(platform::TypeBuilder<Kelvaro::Game::GameUIEvents>& type) {
    // These come in pairs, but nothing here links the two halves, so a scene has to bind the
    // closing send as well as the opening one.
    type
        .Operation("SendLeaveButtonClicked", &Kelvaro::Game::GameUIEvents::SendLeaveButtonClicked)
        .Operation("SendCancelLeaveButtonClicked", &Kelvaro::Game::GameUIEvents::SendCancelLeaveButtonClicked)
        .Operation("SendRestartButtonClicked", &Kelvaro::Game::GameUIEvents::SendRestartButtonClicked)
        .Operation("SendCancelRestartButtonClicked", &Kelvaro::Game::GameUIEvents::SendCancelRestartButtonClicked)
        .Operation("SendShowAdBrake", &Kelvaro::Game::GameUIEvents::SendShowAdBrake)
        .Operation("SendHideAdBrake", &Kelvaro::Game::GameUIEvents::SendHideAdBrake);
}

void Kelvaro::Game::GameplayEvents::Reflect(platform::TypeBuilder<Kelvaro::Game::GameplayEvents>& type) {
    type
        .Operation("SendDeathZoneEnter", &Kelvaro::Game::GameplayEvents::SendDeathZoneEnter);
}

void Kelvaro::Ads::AdsEvents::Reflect(platform::TypeBuilder<Kelvaro::Ads::AdsEvents>& type) {
    type
        .Operation("SendShowInterstitial", &Kelvaro::Ads::AdsEvents::SendShowInterstitial);
}

namespace Kelvaro {

// Has to run before a scene that names one of these types is loaded. A new core component needs
// its own line here, besides its Reflect, for the registry to know it.
void RegisterCoreComponents(platform::ComponentRegistry& registry) {
    registry.Add<SceneEvents>();
    registry.Add<Menu::MenuUIEvents>();
    registry.Add<Game::GameUIEvents>();
    registry.Add<Game::GameplayEvents>();
    registry.Add<Ads::AdsEvents>();
    registry.Add<PopUp>();
    registry.Add<ExtendedButton>();
    registry.Add<BackKey>();
    // CarData has no line of its own because it is a plain struct, not a component: it is
    // reflected through a StructBuilder and reaches scene data inside the _carsData field.
    registry.Add<Menu::CarSelection>();
    registry.Add<Menu::CarInfoLabels>();
    registry.Add<Menu::DollarWallet>();
    registry.Add<Menu::NotEnoughDollarsNotice>();
}

}  // namespace Kelvaro
