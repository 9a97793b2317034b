#include "menu/rate_prompt.h"

#include "core/events.h"
#include "core/pref_keys.h"
#include "platform/base/application.h"
#include "platform/ads/ad_service.h"
#include "platform/prefs/preference_store.h"
#include "scenes/scene_enum.h"

namespace Kelvaro::Menu {

void Star::Reflect(platform::TypeBuilder<Star>& type) {
    type.Field("_defaultStar", &Star::_defaultStar)
        .Field("_activeStar", &Star::_activeStar)
        .Field("_starNumber", &Star::_starNumber)
        .Operation("SetDefaultState", &Star::SetDefaultState)
        .Operation("SetActiveState", &Star::SetActiveState)
        .Operation("SendNumber", &Star::SendNumber);
}

void Star::Start() {
    _image = gameObject().GetComponent<platform::Image>();
    SetDefaultState();
}

void Star::SetDefaultState() {
    if (platform::Image* image = _image.get()) image->sprite = _defaultStar;
}

void Star::SetActiveState() {
    if (platform::Image* image = _image.get()) image->sprite = _activeStar;
}

void Star::SendNumber() { MenuUIEvents::SendStarChanged(_starNumber); }

void RateButton::Start() { MenuUIEvents::OnStarChanged.Subscribe(Callback<void(std::int32_t)>::Bind<&RateButton::SetStars>(this)); }

void RateButton::OnDestroy() {
    MenuUIEvents::OnStarChanged.Unsubscribe(Callback<void(std::int32_t)>::Bind<&RateButton::SetStars>(this));
}

void RateButton::SetStars(std::int32_t stars) { _stars = stars; }

void RatePopUp::Reflect(platform::TypeBuilder<RatePopUp>& type) {
    type.Field("GarageMainButton", &RatePopUp::GarageMainButton)
        .Field("_offerFromGarageReturns", &RatePopUp::_offerFromGarageReturns)
        .Field("_offerAfterStars", &RatePopUp::_offerAfterStars)
        .Operation("Answered", &RatePopUp::Answered);
}

void RatePopUp::Awake() {
    auto& prefs = engine().prefs();
    lounch = prefs.GetInt(PrefKeys::Countlounch, 0);
    if (lounch != 0 || !GoodMoment()) {
        gameObject().SetActive(false);
        return;
    }
    // An interstitial playing over the way into the garage would be followed at once by a request
    // for a rating: this visit lets it be, and the next garage visit without an ad asks instead.
    auto* ads = engine().subsystem<platform::ads::AdService>();
    const bool adOnScreen = ads && ads->client().IsShowingFullScreen();
    if (adOnScreen) gameObject().SetActive(false);
    if (prefs.GetInt(PrefKeys::RateOfferHeld, 0) != (adOnScreen ? 1 : 0)) prefs.SetInt(PrefKeys::RateOfferHeld, adOnScreen ? 1 : 0);
}

bool RatePopUp::GoodMoment() const {
    const auto& prefs = engine().prefs();
    if (prefs.GetInt(PrefKeys::IsFirstLaunch, 0) < _offerFromGarageReturns) return false;
    if (prefs.GetInt(PrefKeys::RateOfferHeld, 0) == 1) return true;
    if (_offerAfterStars <= 0) return true;
    // The garage opens after a drive; only a career drive has stars to show for it.
    if (prefs.GetString(PrefKeys::CurrentScene) != Scenes::SceneName(Scenes::SceneEnum::Levels)) return false;
    const int level = prefs.GetInt(PrefKeys::LevelID, 0);
    return prefs.GetInt(PrefKeys::Indexed(PrefKeys::Star, level), 0) >= _offerAfterStars;
}

void RatePopUp::Answered() {
    lounch = 1;
    engine().prefs().SetInt(PrefKeys::Countlounch, lounch);
}

// Also runs while the garage unloads. Objects are torn down in hierarchy order and
// references to them read empty afterwards, so the garage keeps its main button before the
// pop-up and this finds it gone instead of waking it up mid-unload.
void RatePopUp::OnDisable() {
    if (platform::GameObject* button = GarageMainButton.get()) button->SetActive(true);
}

void LinkButton::Reflect(platform::TypeBuilder<LinkButton>& type) {
    type.Field("_link", &LinkButton::_link)
        .Operation("Open", &LinkButton::Open)
        .Operation("OpenRatePage", &LinkButton::OpenRatePage);
}

// The platform opens only http, https and market links, and never through a shell.
void LinkButton::Open() { engine().app().OpenURL(_link); }

void LinkButton::OpenRatePage() { engine().app().OpenURL(std::string(StorePagePrefix) + engine().app().identifier()); }

void RegisterRatePromptComponents(platform::ComponentRegistry& registry) {
    registry.Add<Star>();
    registry.Add<RateButton>();
    registry.Add<RatePopUp>();
    registry.Add<LinkButton>();
}

}  // namespace Kelvaro::Menu
