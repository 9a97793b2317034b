/*
 * Stands between the game and the ad network: requests go out through Network(), and results come
 * back as events subscribed in OnEnable and dropped in OnDisable. Awake has to find the service
 * first, since without it Network() is null and the network calls are skipped. An interstitial
 * request either shows an ad, whose end passes through EndInterstitial, or completes at once; both
 * ways run the caller's callback and then release a waiting scene. Rewarded requests keep a
 * callback and an armed flag, so that one request pays out at most once. The banner is shown when
 * it has loaded and no banner-off window is open.
 */
#include "ads/ad_initializator.h"

#include "ads/rewarded_unlocks.h"
#include "core/events.h"
#include "platform/ads/ad_service.h"
#include "platform/base/log.h"

namespace Kelvaro::Ads {

namespace {

using platform::ads::AdError;
using platform::ads::OptionalAdInfo;
using platform::ads::RewardPlacement;

// Gives the code, a space and the description: code 7 with "no fill" becomes "7 no fill".
std::string ErrorText(const AdError& error) { return std::to_string(error.code) + " " + error.description; }
// An absent ad info adds nothing, so the line keeps the prefix's trailing space.
std::string InfoText(const OptionalAdInfo& info) { return info ? info->ToString() : std::string{}; }

}  // namespace

// Scene data can set the two switches and bind the operations by these names. _bannerLoaded, the
// callbacks and the armed flag are run-time state and are not registered.
void AdInitializator::Reflect(platform::TypeBuilder<AdInitializator>& type) {
    type.Field("_showBanner", &AdInitializator::_showBanner)
        .Field("_showInterstitial", &AdInitializator::_showInterstitial)
        .Operation("ShowBanner", &AdInitializator::ShowBanner)
        .Operation("HideBanner", &AdInitializator::HideBanner)
        .Operation("onInterstitialLoaded", &AdInitializator::onInterstitialLoaded)
        .Operation("onInterstitialExpired", &AdInitializator::onInterstitialExpired)
        .Operation("onRewardedVideoLoaded", &AdInitializator::onRewardedVideoLoaded)
        .Operation("onRewardedVideoFailedToLoad", &AdInitializator::onRewardedVideoFailedToLoad)
        .Operation("onRewardedVideoShowFailed", &AdInitializator::onRewardedVideoShowFailed)
        .Operation("onRewardedVideoShown", &AdInitializator::onRewardedVideoShown)
        .Operation("onRewardedVideoClicked", &AdInitializator::onRewardedVideoClicked)
        .Operation("onRewardedVideoClosed", &AdInitializator::onRewardedVideoClosed)
        .Operation("onRewardedVideoExpired", &AdInitializator::onRewardedVideoExpired)
        .Operation("onBannerShown", &AdInitializator::onBannerShown)
        .Operation("onBannerExpired", &AdInitializator::onBannerExpired);
}

platform::ads::AdNetwork* AdInitializator::Network() const { return _service ? &_service->client() : nullptr; }

void AdInitializator::Awake() {
    _service = engine().subsystem<platform::ads::AdService>();
    // Copied here so that Start can pass it to Initialize. Without a service the key stays empty,
    // and Initialize then has no network to give it to.
    if (_service) AdAppKey = _service->appKey();
}

// Each subscription is keyed by this, and OnDisable removes it by the same key. An event added
// here needs its counterpart there, or the network, which outlives the scene, would keep calling a
// component that is gone.
void AdInitializator::OnEnable() {
    if (platform::ads::AdNetwork* network = Network()) {
        platform::ads::AdEvents& e = network->events();
        e.initializationCompleted.Subscribe(this, [this] { OnSdkInitialized(); });
        e.interstitialReady.Subscribe(this, [this] { OnInterstitialReady(); });
        e.interstitialLoadFailed.Subscribe(this, [this](const AdError& error) { onInterstitialFailedToLoad(error); });
        e.interstitialShown.Subscribe(this, [this] { onInterstitialShown(); });
        e.interstitialShowFailed.Subscribe(this, [this](const AdError& error) { onInterstitialShowFailed(error); });
        e.interstitialClicked.Subscribe(this, [this] { onInterstitialClicked(); });
        e.interstitialOpened.Subscribe(this, [this] { OnInterstitialOpened(); });
        e.interstitialClosed.Subscribe(this, [this] { onInterstitialClosed(); });
        e.bannerLoaded.Subscribe(this, [this](const OptionalAdInfo& info) { onBannerLoaded(info); });
        e.bannerLoadFailed.Subscribe(this, [this](const AdError& error) { onBannerFailedToLoad(error); });
        e.bannerClicked.Subscribe(this, [this](const OptionalAdInfo& info) { onBannerClicked(info); });
        e.bannerScreenPresented.Subscribe(this, [this](const OptionalAdInfo& info) { OnBannerScreenPresented(info); });
        e.bannerScreenDismissed.Subscribe(this, [this](const OptionalAdInfo& info) { OnBannerScreenDismissed(info); });
        e.bannerLeftApplication.Subscribe(this, [this](const OptionalAdInfo& info) { OnBannerLeftApplication(info); });
        e.rewardedOpened.Subscribe(this, [this] { RewardedVideoAdOpenedEvent(); });
        e.rewardedClicked.Subscribe(this, [this](const RewardPlacement& p) { RewardedVideoAdClickedEvent(p); });
        e.rewardedClosed.Subscribe(this, [this] { RewardedVideoAdClosedEvent(); });
        e.rewardedAvailabilityChanged.Subscribe(this, [this](bool available) { RewardedVideoAvailabilityChangedEvent(available); });
        e.rewardedStarted.Subscribe(this, [this] { RewardedVideoAdStartedEvent(); });
        e.rewardedEnded.Subscribe(this, [this] { RewardedVideoAdEndedEvent(); });
        e.rewardedRewarded.Subscribe(this, [this](const RewardPlacement& p) { RewardedVideoAdRewardedEvent(p); });
        e.rewardedShowFailed.Subscribe(this, [this](const AdError& error) { RewardedVideoAdShowFailedEvent(error); });
    }
    // Outside the network check on purpose of the fallback: with no network a request is still
    // answered, and ShowInterstitial goes straight to releasing the scene.
    AdsEvents::OnShowInterstitial.Subscribe(Callback<void()>::Bind<&AdInitializator::AnswerShowInterstitialRequest>(this));
}

void AdInitializator::OnDisable() {
    if (platform::ads::AdNetwork* network = Network()) {
        platform::ads::AdEvents& e = network->events();
        e.initializationCompleted.Unsubscribe(this);
        e.interstitialReady.Unsubscribe(this);
        e.interstitialLoadFailed.Unsubscribe(this);
        e.interstitialShown.Unsubscribe(this);
        e.interstitialShowFailed.Unsubscribe(this);
        e.interstitialClicked.Unsubscribe(this);
        e.interstitialOpened.Unsubscribe(this);
        e.interstitialClosed.Unsubscribe(this);
        e.bannerLoaded.Unsubscribe(this);
        e.bannerLoadFailed.Unsubscribe(this);
        e.bannerClicked.Unsubscribe(this);
        e.bannerScreenPresented.Unsubscribe(this);
        e.bannerScreenDismissed.Unsubscribe(this);
        e.bannerLeftApplication.Unsubscribe(this);
        e.rewardedOpened.Unsubscribe(this);
        e.rewardedClicked.Unsubscribe(this);
        e.rewardedClosed.Unsubscribe(this);
        e.rewardedAvailabilityChanged.Unsubscribe(this);
        e.rewardedStarted.Unsubscribe(this);
        e.rewardedEnded.Unsubscribe(this);
        e.rewardedRewarded.Unsubscribe(this);
        e.rewardedShowFailed.Unsubscribe(this);
    }
    AdsEvents::OnShowInterstitial.Unsubscribe(Callback<void()>::Bind<&AdInitializator::AnswerShowInterstitialRequest>(this));
}

// Runs after Awake and OnEnable, so the key is set and the handlers are in place before the
// network can report that it has started.
void AdInitializator::Start() {
    Initialize();
    if (_showBanner) LoadBanner();
}

void AdInitializator::Initialize() {
    // IsTesting would go along here; our networks have no test mode.
    if (platform::ads::AdNetwork* network = Network()) network->Initialize(AdAppKey, {"interstitial", "banner"});
}

void AdInitializator::LoadBanner() {
    engine().log().Info("initializing banner");
    // Loading does not show the banner; onBannerLoaded decides that when the network answers.
    if (platform::ads::AdNetwork* network = Network())
        network->LoadBanner(platform::ads::BannerSize{}, platform::ads::BannerPosition::Top, std::nullopt);
}

void AdInitializator::OnDestroy() {
    // The network client belongs to the engine's service and lives on after this scene, so the
    // banner has to be removed explicitly.
    if (platform::ads::AdNetwork* network = Network()) network->DestroyBanner();
}

void AdInitializator::OnApplicationPause(bool paused) {
    if (platform::ads::AdNetwork* network = Network()) network->OnApplicationPause(paused);
}

void AdInitializator::ChangeScene() {
    // Loads no scene itself: it only sends the permission for one that is already waiting to
    // activate.
    SceneEvents::SendAllowSceneActivation();
}

// --- interstitials

void AdInitializator::ShowInterstitial(Callback<void()> callback) {
    platform::ads::AdNetwork* network = Network();
    // _showInterstitial is false unless scene data sets it, and then every request takes the
    // fallback below. The null test must come before the readiness call.
    if (_showInterstitial && network && network->IsInterstitialReady()) {
        // Stored before the ad is shown, so it is in place even if the network reports the end
        // before ShowInterstitial returns.
        _interstitialCallback = std::move(callback);
        network->ShowInterstitial();
        return;
    }
    // No ad to wait for: the caller continues at once, in the same order as after a real ad,
    // callback first and scene second.
    if (callback) callback();
    ChangeScene();
}

void AdInitializator::FireInterstitialCallback() {
    if (!_interstitialCallback) return;
    // The member is emptied before the call, so the callback runs once, and a new request made
    // from inside it can store its own callback without having it wiped afterwards.
    const Callback<void()> callback = std::exchange(_interstitialCallback, {});
    callback();
}

// Common end for a closed and a failed interstitial. The next one is requested before the callback
// runs, and the scene is released last, after listeners and callback have had their turn. logLine
// may view a temporary string of the caller, so it must not be kept beyond this call.
void AdInitializator::EndInterstitial(std::string_view logLine, bool warning) {
    InterstitialEnded.Send();
    if (platform::ads::AdNetwork* network = Network()) network->LoadInterstitial();
    FireInterstitialCallback();
    if (warning) engine().log().Warning(logLine);
    else engine().log().Info(logLine);
    ChangeScene();
}

void AdInitializator::OnSdkInitialized() {
    if (platform::ads::AdNetwork* network = Network()) {
        network->ValidateIntegration();
        // The first interstitial is requested here; later ones come from EndInterstitial and from
        // a failed load.
        network->LoadInterstitial();
    }
    engine().log().Info("SDK initialized");
    engine().log().Info(std::string("show banner field: ") + (_showBanner ? "True" : "False"));
    // Start asks for the banner as well, so onBannerLoaded has to cope with running more than
    // once.
    if (_showBanner) LoadBanner();
}

// Readiness is not recorded; ShowInterstitial asks the network at the moment of the request.
void AdInitializator::OnInterstitialReady() { engine().log().Info("Interstitial is ready"); }

void AdInitializator::onInterstitialFailedToLoad(const AdError& error) {
    if (platform::ads::AdNetwork* network = Network()) network->LoadInterstitial();
    engine().log().Warning("Interstitial is failed to load " + ErrorText(error));
    // A failed load releases a waiting scene but runs no callback, since that belongs to an
    // interstitial already handed over for showing.
    ChangeScene();
}

void AdInitializator::onInterstitialShown() { engine().log().Info("Interstitial is shown"); }

void AdInitializator::onInterstitialShowFailed(const AdError& error) {
    EndInterstitial("Interstitial is failed to show " + ErrorText(error), true);
}

void AdInitializator::onInterstitialClicked() { engine().log().Info("Interstitial is being clicked"); }
void AdInitializator::OnInterstitialOpened() { engine().log().Info("interstitial opened"); }
void AdInitializator::onInterstitialClosed() { EndInterstitial("Interstitial is Closed", false); }

// --- banner

void AdInitializator::ShowBanner() {
    // Checks neither _showBanner nor open windows. The callers in this class do so first; scene
    // data bound to this operation shows the banner regardless.
    engine().log().Info("showing banner");
    if (platform::ads::AdNetwork* network = Network()) network->DisplayBanner();
}

// Leaves _bannerLoaded as it is, so the banner can be shown again without a new load.
void AdInitializator::HideBanner() {
    engine().log().Info("hiding banner");
    if (platform::ads::AdNetwork* network = Network()) network->HideBanner();
}

void AdInitializator::onBannerLoaded(const OptionalAdInfo& info) {
    engine().log().Info("Banner is loaded " + InfoText(info));
    // Recorded even when a window covers the scene, so that BannerOffWindowClosed can show the
    // banner later.
    _bannerLoaded = true;
    if (_showBanner && !BannerCovered()) ShowBanner();
}

// Searches the scene afresh on each call. With except null, every active banner-off window counts.
bool AdInitializator::BannerCovered(const WindowOffBanner* except) const {
    for (const WindowOffBanner* window : gameObject().scene().FindObjectsOfType<WindowOffBanner>())
        if (window != except && window->isActiveAndEnabled()) return true;
    return false;
}

void AdInitializator::BannerOffWindowClosed(const WindowOffBanner& closing) {
    // The closing window may still be active while it reports, so it is left out of the search.
    // With two windows open, closing the first keeps the banner hidden because the second still
    // counts; closing the second brings it back.
    if (_showBanner && _bannerLoaded && !BannerCovered(&closing)) ShowBanner();
}

void AdInitializator::onBannerFailedToLoad(const AdError& error) {
    engine().log().Warning("Banner is failed to load " + ErrorText(error));
}

void AdInitializator::onBannerClicked(const OptionalAdInfo& info) { engine().log().Info("Banner is being clicked " + InfoText(info)); }
void AdInitializator::OnBannerScreenPresented(const OptionalAdInfo& info) {
    engine().log().Info("banner screen presented " + InfoText(info));
}
void AdInitializator::OnBannerScreenDismissed(const OptionalAdInfo& info) {
    engine().log().Info("banner screen dismissed " + InfoText(info));
}
void AdInitializator::OnBannerLeftApplication(const OptionalAdInfo& info) { engine().log().Info("banner left app " + InfoText(info)); }

// --- rewarded videos

void AdInitializator::ShowRewarded(Callback<void()> callback) {
    platform::ads::AdNetwork* network = Network();
    // With no video available the request is dropped: the callback is neither stored nor run, and
    // an earlier request's state stays untouched.
    if (!network || !network->IsRewardedVideoAvailable()) return;
    _rewardedCallback = std::move(callback);
    // Armed before the video is shown, because a reward that arrives while the flag is false is
    // ignored.
    _activatedRewardedWithCallback = true;
    network->ShowRewardedVideo();
}

void AdInitializator::RewardedVideoAdOpenedEvent() { engine().log().Info("Rewarded opened"); }
void AdInitializator::RewardedVideoAdClickedEvent(const RewardPlacement&) { engine().log().Info("Rewarded clicked"); }
// Closing does not disarm, so a reward reported after the close still reaches the callback.
void AdInitializator::RewardedVideoAdClosedEvent() { engine().log().Info("Rewarded closed"); }
// Availability is not remembered either; ShowRewarded asks the network each time.
void AdInitializator::RewardedVideoAvailabilityChangedEvent(bool) {}
void AdInitializator::RewardedVideoAdStartedEvent() { engine().log().Info("Rewarded start"); }
void AdInitializator::RewardedVideoAdEndedEvent() {}

void AdInitializator::RewardedVideoAdRewardedEvent(const RewardPlacement&) {
    // The flag allows one payout per request: the first reward clears it, and a repeated report of
    // the same reward stops here.
    if (!_activatedRewardedWithCallback) return;
    _activatedRewardedWithCallback = false;
    // The stored callback stays: only a new request replaces it.
    if (_rewardedCallback) _rewardedCallback();
}

// A failed show needs the full reset, so it goes to the handler that clears the request, not to
// onRewardedVideoShowFailed, which only logs.
void AdInitializator::RewardedVideoAdShowFailedEvent(const AdError&) { onRewardedVideoFailedToLoad(); }

// --- handlers for scene data

void AdInitializator::onInterstitialLoaded(bool) { engine().log().Info("Interstitial is loaded"); }
void AdInitializator::onInterstitialExpired() { engine().log().Info("Interstitial is being expired"); }
void AdInitializator::onRewardedVideoLoaded(bool) { engine().log().Info("Rewarded loaded"); }

void AdInitializator::onRewardedVideoFailedToLoad() {
    // Flag and callback are cleared together, so a reward arriving after the failure pays nothing.
    _activatedRewardedWithCallback = false;
    _rewardedCallback = {};
    engine().log().Warning("Rewarded failed");
}

void AdInitializator::onRewardedVideoShowFailed() { engine().log().Info("Rewarded show failed"); }
void AdInitializator::onRewardedVideoShown() { engine().log().Info("Rewarded shown"); }
void AdInitializator::onRewardedVideoClicked() { engine().log().Info("Rewarded clicked"); }
void AdInitializator::onRewardedVideoClosed(bool) { engine().log().Info("Rewarded closed"); }

void AdInitializator::onRewardedVideoFinished(double, const std::string&) {
    // Takes the same path as the network's reward event, so if both arrive for one request only
    // the first pays. The amount and name are ignored, and the line below is logged either way.
    RewardedVideoAdRewardedEvent({});
    engine().log().Info("Reward is finished");
}

// This handler and the two banner ones after it only log; they change no rewarded or banner state.
void AdInitializator::onRewardedVideoExpired() { engine().log().Info("Rewarded expired"); }
void AdInitializator::onBannerShown() { engine().log().Info("Banner is shown"); }
void AdInitializator::onBannerExpired() { engine().log().Info("Banner is being expired"); }

}  // namespace Kelvaro::Ads
