/*
 * Declares one static channel per game event and beside it a static function that sends it.
 * Listeners subscribe to the public channel itself, while code that raises the event calls the
 * function. A send runs the listeners one after another in subscription order and returns when the
 * last is done, so control passes straight from the sender through each of them. The channels are
 * the state shared here, and they keep only their listeners: an event sent before someone
 * subscribes is not repeated for them.
 */
#pragma once

#include <cstdint>
#include <utility>

#include "core/callback.h"
#include "core/event_channel.h"
#include "platform/runtime/registry.h"

// The static channels through which components find one another, grouped by
// area. They start empty, live for the whole run and survive scene changes;
// listeners unsubscribe when they are disabled or destroyed.

namespace Kelvaro::Menu {
// A forward declaration is enough because the channel passes the car by reference only. A listener
// that reads its fields must include the full definition.
struct CarData;
}  // namespace Kelvaro::Menu

namespace Kelvaro {

// A purchase request: the price and the reply (true: granted). Nobody replies
// when nobody listens, and the requester does not wait.
using PurchaseChannel = EventChannel<std::int32_t, Callback<void(bool)>>;

}  // namespace Kelvaro

// Scene-load requests.
class SceneEvents : public platform::Component {
public:
    // No namespace in this name, because the class itself stands at global scope.
    static constexpr std::string_view TypeName = "SceneEvents";
    static void Reflect(platform::TypeBuilder<SceneEvents>& type);
    // constinit makes the compiler prove that the channel needs no start-up code, so a
    // subscription made while other statics are still being constructed finds a valid empty
    // channel. inline gives all files that include this header the same object. The list is freed
    // at program exit, after which nothing may send or unsubscribe.
    static inline constinit Kelvaro::EventChannel<> OnLoadLevels;
    static inline constinit Kelvaro::EventChannel<> OnLoadGarage;
    static inline constinit Kelvaro::EventChannel<> OnLoadCity;
    static inline constinit Kelvaro::EventChannel<> OnAllowSceneActivation;

    // With no listener this does nothing, and the caller is not told. An exception from a listener
    // ends the send, skips the listeners after it and comes out of this call.
    static void SendLoadLevels() { OnLoadLevels.Send(); }
    static void SendLoadGarage() { OnLoadGarage.Send(); }
    static void SendLoadCity() { OnLoadCity.Send(); }
    // The sending thread is claimed per channel on its first send, so later sends of this one must
    // come from the same thread.
    static void SendAllowSceneActivation() { OnAllowSceneActivation.Send(); }
};

namespace Kelvaro::Menu {

// Garage windows, car choice and rating stars.
class MenuUIEvents : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::MenuUIEvents";
    static void Reflect(platform::TypeBuilder<MenuUIEvents>& type);
    // The number reaches listeners as given; neither the channel nor its sender checks a range.
    static inline constinit EventChannel<std::int32_t> OnStarChanged;
    static inline constinit EventChannel<> OnTypeOfRaceButtonClicked;
    static inline constinit EventChannel<> OnCancelTypeOfRaceButtonClicked;
    static inline constinit EventChannel<> OnChoosingSpecialCar;
    static inline constinit EventChannel<> OnEndChoosingSpecialCar;
    static inline constinit EventChannel<> OnChoosingCar;
    static inline constinit EventChannel<> OnEndChoosingCar;
    // Listeners get the sender's own object, not a copy. The reference is sure to hold only until
    // the send returns, so a listener that needs the car later must copy what it uses.
    static inline constinit EventChannel<const CarData&> OnSwitchingCar;
    // Every listener is handed the same reply, so two listeners that both answer would call it
    // twice. Keep one answering listener per request.
    static inline constinit PurchaseChannel OnPurchaseConfirmation;
    static inline constinit EventChannel<> OnConfirmButtonClicked;
    static inline constinit EventChannel<> OnCancelPurchaseButtonClicked;
    static inline constinit EventChannel<> OnLevelsWindowButtonClicked;
    static inline constinit EventChannel<> OnCancelLevelsWindowButtonClicked;
    static inline constinit EventChannel<> OnCanvasSelectionButtonClicked;
    static inline constinit EventChannel<> OnCancelCanvasSelectionButtonClicked;
    // Showing and hiding are separate channels and neither remembers the last state. A listener
    // that subscribes after the show event must find out by other means what is visible.
    static inline constinit EventChannel<> OnShowCanvasSelection;
    static inline constinit EventChannel<> OnHideCanvasSelection;
    static inline constinit EventChannel<> OnShowMrec;
    static inline constinit EventChannel<> OnHideMrec;
    static inline constinit EventChannel<> OnHideMainCamera;

    static void SendStarChanged(std::int32_t starNumber) { OnStarChanged.Send(starNumber); }
    static void SendTypeOfRaceButtonClicked() { OnTypeOfRaceButtonClicked.Send(); }
    static void SendCancelTypeOfRaceButtonClicked() { OnCancelTypeOfRaceButtonClicked.Send(); }
    static void SendOnChoosingSpecialCar() { OnChoosingSpecialCar.Send(); }
    static void SendOnEndChoosingSpecialCar() { OnEndChoosingSpecialCar.Send(); }
    static void SendOnChoosingCar() { OnChoosingCar.Send(); }
    static void SendOnEndChoosingCar() { OnEndChoosingCar.Send(); }
    static void SendOnSwitchingCar(const CarData& car) { OnSwitchingCar.Send(car); }
    static void SendPurchaseConfirmation(std::int32_t price, Callback<void(bool)> reply) {
        // Moving hands the reply over without another copy; it must not be used here afterwards.
        OnPurchaseConfirmation.Send(price, std::move(reply));
    }
    static void SendConfirmButtonClicked() { OnConfirmButtonClicked.Send(); }
    static void SendCancelPurchaseButtonClicked() { OnCancelPurchaseButtonClicked.Send(); }
    static void SendLevelsWindowButtonClicked() { OnLevelsWindowButtonClicked.Send(); }
    static void SendCancelLevelsWindowButtonClicked() { OnCancelLevelsWindowButtonClicked.Send(); }
    static void SendCanvasSelectionButtonClicked() { OnCanvasSelectionButtonClicked.Send(); }
    static void SendCancelCanvasSelectionButtonClicked() { OnCancelCanvasSelectionButtonClicked.Send(); }
    static void SendShowCanvasSelection() { OnShowCanvasSelection.Send(); }
    static void SendHideCanvasSelection() { OnHideCanvasSelection.Send(); }
    static void SendShowMrec() { OnShowMrec.Send(); }
    static void SendHideMrec() { OnHideMrec.Send(); }
    static void SendHideMainCamera() { OnHideMainCamera.Send(); }
};

// In-game dollars and purchases. The listeners (a dollar balance, a
// confirmation dialog) live outside the game.
class CurrencyEvents {
public:
    // Unlike the other event classes, this one is no component and has no TypeName or Reflect; it
    // is used through its static members alone. The amounts pass through with no check of sign or
    // size.
    static inline constinit EventChannel<std::int32_t> OnDollarsChanged;
    static inline constinit EventChannel<std::int32_t> OnDollarsAdded;
    static inline constinit EventChannel<std::int32_t> OnDollarsRemoved;
    static inline constinit EventChannel<> UnableToUpgrade;
    // Separate from OnPurchaseConfirmation although the type is the same: a request sent on one
    // never reaches the listeners of the other.
    static inline constinit PurchaseChannel BuyOperation;
    static inline constinit EventChannel<> OnDollarsDeficient;
    static inline constinit EventChannel<> OnDollarsSuccesfull;

    static void SendDollarsChanged(std::int32_t dollarsAmount) { OnDollarsChanged.Send(dollarsAmount); }
    // Sends this one event only. Code that adds dollars and also wants balance displays to update
    // must send OnDollarsChanged itself.
    static void SendDollarsAdded(std::int32_t dollarsAmount) { OnDollarsAdded.Send(dollarsAmount); }
    static void SendDollarsRemoved(std::int32_t dollarsAmount) { OnDollarsRemoved.Send(dollarsAmount); }
    static void SendUnableToUpgrade() { UnableToUpgrade.Send(); }
    // The reply may run before this call returns, or later if the listener keeps it, so whatever
    // the callback captures must still exist then.
    static void TryBuy(std::int32_t price, Callback<void(bool)> callback) { BuyOperation.Send(price, std::move(callback)); }
    static void SendDollarsDeficient() { OnDollarsDeficient.Send(); }
    static void SendDollarsSuccesfull() { OnDollarsSuccesfull.Send(); }
};

}  // namespace Kelvaro::Menu

namespace Kelvaro::Game {

// In-level pop-ups.
class GameUIEvents : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::GameUIEvents";
    static void Reflect(platform::TypeBuilder<GameUIEvents>& type);
    static inline constinit EventChannel<> OnLeaveButtonClicked;
    static inline constinit EventChannel<> OnCancelLeaveButtonClicked;
    // A listener may unsubscribe itself or others while the event is being sent. The running send
    // keeps the list it started with, so a listener removed midway can still be called once more.
    static inline constinit EventChannel<> OnRestartButtonClicked;
    static inline constinit EventChannel<> OnCancelRestartButtonClicked;
    static inline constinit EventChannel<> OnShowAdBrake;
    static inline constinit EventChannel<> OnHideAdBrake;

    static void SendLeaveButtonClicked() { OnLeaveButtonClicked.Send(); }
    static void SendCancelLeaveButtonClicked() { OnCancelLeaveButtonClicked.Send(); }
    static void SendRestartButtonClicked() { OnRestartButtonClicked.Send(); }
    static void SendCancelRestartButtonClicked() { OnCancelRestartButtonClicked.Send(); }
    static void SendShowAdBrake() { OnShowAdBrake.Send(); }
    static void SendHideAdBrake() { OnHideAdBrake.Send(); }
};

// Death zones.
class GameplayEvents : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::GameplayEvents";
    static void Reflect(platform::TypeBuilder<GameplayEvents>& type);
    // Carries no data: listeners learn that a zone was entered, not which zone or by what.
    static inline constinit EventChannel<> OnDeathZoneEnter;

    static void SendDeathZoneEnter() { OnDeathZoneEnter.Send(); }
};

}  // namespace Kelvaro::Game

namespace Kelvaro::Ads {

// Interstitial requests.
class AdsEvents : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::AdsEvents";
    static void Reflect(platform::TypeBuilder<AdsEvents>& type);
    // There is no reply as there is for purchases, so the requester cannot learn here whether
    // anyone acted on it.
    static inline constinit EventChannel<> OnShowInterstitial;

    static void SendShowInterstitial() { OnShowInterstitial.Send(); }
};

}  // namespace Kelvaro::Ads
