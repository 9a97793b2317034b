/*
 * Takes a purchase from click to grant and drives the lock overlay. BuyButton works through
 * callbacks: a click sends the price with a reply, a confirmed reply asks the currency side to
 * pay, and its answer fires the success or failure event. The grant travels separately, through
 * OnDollarsSuccesfull or straight from a rewarded video. BuyCarButton supplies the price and the
 * grant, which stores the car as bought and sends the end-of-choosing news; Lock follows the
 * carousel events.
 */
#include "menu/purchase.h"

#include "core/car_data.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "core/car_selection.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::Menu {
namespace {

using Reply = Callback<void(bool)>;
using Listener = Callback<void()>;

}  // namespace

void BuyButton::Reflect(platform::TypeBuilder<BuyButton>& type) {
    type.Field("_purchaseSuccessful", &BuyButton::_purchaseSuccessful)
        .Field("_purchaseFailed", &BuyButton::_purchaseFailed)
        .Operation("RewardedBuy", &BuyButton::RewardedBuy);
}

void BuyButton::Awake() {
    // Added in Awake rather than OnEnable, so that switching the object off and on does not add a
    // second listener and ask twice per click.
    if (auto* button = gameObject().GetComponent<platform::Button>()) button->AddListener([this] { RequestConfirmation(); });
}

// Tied to the enabled time: a disabled button grants nothing. OnDisable has to bind the same
// method and object to take this subscription out again.
void BuyButton::OnEnable() { CurrencyEvents::OnDollarsSuccesfull.Subscribe(Listener::Bind<&BuyButton::Buy>(this)); }

void BuyButton::OnDisable() { CurrencyEvents::OnDollarsSuccesfull.Unsubscribe(Listener::Bind<&BuyButton::Buy>(this)); }

void BuyButton::RequestConfirmation() {
    MenuUIEvents::SendPurchaseConfirmation(GetPrice(), Reply::Bind<&BuyButton::ConfirmationResult>(this));
}

void BuyButton::ConfirmationResult(bool confirmed) {
    if (confirmed) TryBuy();
}

// The price is read again: it is the price of what is on offer now.
void BuyButton::TryBuy() { CurrencyEvents::TryBuy(GetPrice(), Reply::Bind<&BuyButton::PurchaseResult>(this)); }

// Only reports the outcome; the grant is not made here but in Buy.
void BuyButton::PurchaseResult(bool paid) {
    if (paid) _purchaseSuccessful.Invoke();
    else _purchaseFailed.Invoke();
}

void BuyCarButton::Reflect(platform::TypeBuilder<BuyCarButton>& type) {
    type.Base<BuyButton>().Field("_carSelection", &BuyCarButton::_carSelection);
}

void BuyCarButton::RewardedBuy() {
    BuyButton::RewardedBuy();
    Buy();
}

void BuyCarButton::Buy() {
    if (!_carSelection) return;
    // Ownership is stored before the news is sent, so that a listener reading the store already
    // finds the car bought. Without a carousel neither happens.
    engine().prefs().SetInt(PrefKeys::Indexed(BoughtKey, _carSelection->GetCarIndex()), 1);
    MenuUIEvents::SendOnEndChoosingCar();
}

int BuyCarButton::GetPrice() const {
    const CarData* car = _carSelection ? _carSelection->CurrentCar() : nullptr;
    return car ? car->Price : 0;
}

}  // namespace Kelvaro::Menu

namespace {
using LockListener = Kelvaro::Callback<void()>;
}  // namespace

void Lock::Reflect(platform::TypeBuilder<Lock>& type) {
    type.Field("_specialCarActivated", &Lock::_specialCarActivated)
        .Field("_specialCarDeactivated", &Lock::_specialCarDeactivated)
        .Operation("Activate", &Lock::Activate)
        .Operation("Disable", &Lock::Disable)
        .Operation("ActivateSpecialCar", &Lock::ActivateSpecialCar)
        .Operation("DisableSpecialCar", &Lock::DisableSpecialCar);
}

void Lock::Awake() {
    // Fetched before the first Show, which does nothing while the group is null.
    _canvasGroup = gameObject().GetComponent<platform::CanvasGroup>();
    Show(false);
}

void Lock::OnEnable() {
    using Kelvaro::Menu::MenuUIEvents;
    MenuUIEvents::OnChoosingCar.Subscribe(LockListener::Bind<&Lock::Activate>(this));
    MenuUIEvents::OnEndChoosingCar.Subscribe(LockListener::Bind<&Lock::Disable>(this));
    MenuUIEvents::OnChoosingSpecialCar.Subscribe(LockListener::Bind<&Lock::ActivateSpecialCar>(this));
    MenuUIEvents::OnEndChoosingSpecialCar.Subscribe(LockListener::Bind<&Lock::DisableSpecialCar>(this));
}

void Lock::OnDisable() {
    using Kelvaro::Menu::MenuUIEvents;
    MenuUIEvents::OnChoosingCar.Unsubscribe(LockListener::Bind<&Lock::Activate>(this));
    MenuUIEvents::OnEndChoosingCar.Unsubscribe(LockListener::Bind<&Lock::Disable>(this));
    MenuUIEvents::OnChoosingSpecialCar.Unsubscribe(LockListener::Bind<&Lock::ActivateSpecialCar>(this));
    MenuUIEvents::OnEndChoosingSpecialCar.Unsubscribe(LockListener::Bind<&Lock::DisableSpecialCar>(this));
}

void Lock::Activate() {
    _specialCarDeactivated.Invoke();
    Show(true);
}

void Lock::Disable() {
    _specialCarActivated.Invoke();
    Show(false);
}

void Lock::ActivateSpecialCar() {
    Activate();
    // Activate has already fired the deactivated event, so this one must come after it to have the
    // last word.
    _specialCarActivated.Invoke();
}

void Lock::DisableSpecialCar() {
    Disable();
    _specialCarDeactivated.Invoke();
}

void Lock::Show(bool visible) {
    if (!_canvasGroup) return;
    _canvasGroup->alpha = static_cast<float>(visible ? Visible : Invisible);
    // Goes together with alpha: an overlay that is merely transparent would still catch the clicks
    // meant for what lies beneath it.
    _canvasGroup->blocksRaycasts = visible;
}
