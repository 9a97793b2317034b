/*
 * Runs a rewarded unlock from the click to the stored flag: WatchAd asks through the offer window
 * if one is wired, Play hands the ad controller a callback, and Rewarded fires the events and
 * stores the success that Start reads on later visits. The callbacks passed along hold a Ref
 * instead of a bare pointer, because the answer or the reward can come after the component is
 * gone. The banner window and the offer car's button share no state with this path; they react to
 * being enabled and to the menu's car events.
 */
#include "ads/rewarded_unlocks.h"

#include <random>
#include <utility>

#include "ads/ad_initializator.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "core/car_selection.h"
#include "platform/ads/ad_service.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::Ads {

// --- RewardedConstraint

void RewardedConstraint::Reflect(platform::TypeBuilder<RewardedConstraint>& type) {
    type.Field("_adInitializator", &RewardedConstraint::_adInitializator)
        .Field("_adWatchFinished", &RewardedConstraint::_adWatchFinished)
        .Field("_rewardEarned", &RewardedConstraint::_rewardEarned)
        .Field("_hash", &RewardedConstraint::_hash)
        .Field("_offer", &RewardedConstraint::_offer)
        .Field("_question", &RewardedConstraint::_question)
        .Operation("WatchAd", &RewardedConstraint::WatchAd);
}

RewardedConstraint::RewardedConstraint() : _hash(NewUuid()) {}

// The loop counts digits, not characters: a hyphen goes in before digits 8, 12, 16 and 20, which
// gives the groups of 8, 4, 4, 4 and 12.
std::string RewardedConstraint::NewUuid() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::string uuid;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
        unsigned digit = static_cast<unsigned>(random() & 15u);
        if (i == 12) digit = 4;                  // version 4: random
        // Keeps two random bits under a fixed top bit, so the digit is 8, 9, a or b: a drawn 13
        // (binary 1101) becomes 8 | 1 = 9.
        if (i == 16) digit = 8 | (digit & 3u);  // the standard variant
        uuid += kDigits[digit];
    }
    return uuid;
}

int RewardedConstraint::GetValue() const { return engine().prefs().GetInt(_hash, 0); }

// Replays only _adWatchFinished, so whatever is bound to that event must bear being run again on
// each start; _rewardEarned stays silent here.
void RewardedConstraint::Start() {
    if (GetValue() != 0) _adWatchFinished.Invoke();
}

void RewardedConstraint::WatchAd() {
    RewardedOffer* offer = _offer.get();
    if (!offer) return Play();
    offer->Ask(_question, Callback<void()>::FromFunction([self = platform::Ref<RewardedConstraint>(this)] {
        if (RewardedConstraint* constraint = self.get()) constraint->Play();
    }));
}

void RewardedConstraint::Play() {
    AdInitializator* ads = _adInitializator.get();
    if (!ads) return;
    // The controller may outlive this instance; a reward then finds nobody.
    ads->ShowRewarded(Callback<void()>::FromFunction([self = platform::Ref<RewardedConstraint>(this)] {
        if (RewardedConstraint* constraint = self.get()) constraint->Rewarded();
    }));
}

// The first event unlocks in the running scene, and the stored 1 makes the next Start do the same.
// _rewardEarned comes last, so its listeners find the unlock both applied and stored.
void RewardedConstraint::Rewarded() {
    _adWatchFinished.Invoke();
    WatchFinished();
    _rewardEarned.Invoke();
}

void RewardedConstraint::WatchFinished() { engine().prefs().SetInt(_hash, 1); }

// --- RewardedOffer

void RewardedOffer::Reflect(platform::TypeBuilder<RewardedOffer>& type) {
    type.Field("_question", &RewardedOffer::_question)
        .Operation("Watch", &RewardedOffer::Watch)
        .Operation("NoThanks", &RewardedOffer::NoThanks);
}

// Holds one question at a time: asking again replaces the text and the callback of the question
// before.
void RewardedOffer::Ask(const std::string& question, Callback<void()> watch) {
    if (platform::Text* text = _question.get()) text->text = question;
    _watch = std::move(watch);
    EnablePopUp();
}

// The callback is taken out before anything else, so a second click finds none and starts no
// second video. The window closes before the call, so a callback that asks a new question does not
// have its window shut afterwards.
void RewardedOffer::Watch() {
    const Callback<void()> watch = std::exchange(_watch, {});
    DisablePopUp();
    if (watch) watch();
}

void RewardedOffer::NoThanks() {
    _watch = {};
    DisablePopUp();
}

// --- WindowOffBanner

void WindowOffBanner::OnEnable() {
    // Straight to the network: the controller's HideBanner would log it. A banner that finishes
    // loading while the window is open finds it open and stays down (AdInitializator).
    if (auto* service = engine().subsystem<platform::ads::AdService>()) service->client().HideBanner();
}

void WindowOffBanner::OnDisable() {
    if (gameObject().tearingDown()) return;
    if (auto* ads = gameObject().scene().FindObjectOfType<AdInitializator>()) ads->BannerOffWindowClosed(*this);
}

// --- OfferCarReward

void OfferCarReward::Reflect(platform::TypeBuilder<OfferCarReward>& type) {
    type.Field("_carSelection", &OfferCarReward::_carSelection)
        .Field("_watchButton", &OfferCarReward::_watchButton)
        .Operation("Grant", &OfferCarReward::Grant);
}

void OfferCarReward::OnEnable() {
    Menu::MenuUIEvents::OnChoosingCar.Subscribe(Listener::Bind<&OfferCarReward::Refresh>(this));
    Menu::MenuUIEvents::OnEndChoosingCar.Subscribe(Listener::Bind<&OfferCarReward::Refresh>(this));
}

// Each Unsubscribe has to name the same method and instance as its Subscribe in OnEnable, since
// that binding is all that identifies the listener.
void OfferCarReward::OnDisable() {
    Menu::MenuUIEvents::OnChoosingCar.Unsubscribe(Listener::Bind<&OfferCarReward::Refresh>(this));
    Menu::MenuUIEvents::OnEndChoosingCar.Unsubscribe(Listener::Bind<&OfferCarReward::Refresh>(this));
}

int OfferCarReward::OfferIndex() const {
    const Menu::CarSelection* cars = _carSelection.get();
    return cars ? cars->IndexOf(Menu::CarRole::Offer) : -1;
}

// Works the button's state out afresh from the carousel, so it doesn't matter which event called
// it. The offer >= 0 test stands before IsBought, so a carousel without an offer car is never
// asked about index -1.
void OfferCarReward::Refresh() {
    const Menu::CarSelection* cars = _carSelection.get();
    const int offer = OfferIndex();
    if (platform::GameObject* button = _watchButton.get())
        button->SetActive(cars && offer >= 0 && cars->GetCarIndex() == offer && !cars->IsBought(offer));
}

// The flag is stored before the event goes out, so a listener that looks it up finds the car
// owned. The closing Refresh covers the case where another car is on show and no event is sent.
void OfferCarReward::Grant() {
    const Menu::CarSelection* cars = _carSelection.get();
    const int offer = OfferIndex();
    if (!cars || offer < 0) return;
    engine().prefs().SetInt(PrefKeys::Indexed(Menu::CarSelection::BoughtKey, offer), 1);
    // As a purchase does: the lock goes and the play button comes.
    if (cars->GetCarIndex() == offer) Menu::MenuUIEvents::SendOnEndChoosingCar();
    Refresh();
}

}  // namespace Kelvaro::Ads
