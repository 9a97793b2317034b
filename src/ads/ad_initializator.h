#pragma once
// AdInitializator: the game's one gateway to the ad network, one per scene on the scene
// transition's object. It starts the network, keeps an interstitial loaded and shows it
// when asked (at the end of a switch's closing animation, at a timed ad break, and on
// AdsEvents.OnShowInterstitial), shows rewarded videos for rewarded unlocks, loads and
// shows the banner, forwards the application's pause, and logs the network's events.
// Whenever a request ends without an interstitial, or an interstitial ends or fails, it
// lets a scene waiting in the background activate, so ads never hold up a switch.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/callback.h"
#include "core/event_channel.h"
#include "platform/ads/ad_network.h"
#include "platform/runtime/engine.h"

namespace platform::ads {
class AdService;
}

namespace Kelvaro::Ads {

class WindowOffBanner;

class AdInitializator : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::AdInitializator";
    static void Reflect(platform::TypeBuilder<AdInitializator>& type);

    // The account's key, from the ad settings; never logged, shown or stored.
    std::string AdAppKey;
    // Handed to Initialize, which does not use it: there is no test mode.
    static constexpr bool IsTesting = false;
    // Runs when an interstitial closes or fails to show.
    EventChannel<> InterstitialEnded;

    void ShowInterstitial(Callback<void()> callback);
    void ShowRewarded(Callback<void()> callback);
    void ShowBanner();
    void HideBanner();
    // A banner-off window of this scene closed: the banner comes back if it is loaded and no other
    // such window is open. Whether one is open is looked up, not remembered, so the window, this
    // controller and the banner may arrive in any order.
    void BannerOffWindowClosed(const WindowOffBanner& closing);

    // Handlers the network's events are wired to.
    void OnSdkInitialized();
    void OnInterstitialReady();
    void onInterstitialFailedToLoad(const platform::ads::AdError& error);
    void onInterstitialShown();
    void onInterstitialShowFailed(const platform::ads::AdError& error);
    void onInterstitialClicked();
    void OnInterstitialOpened();
    void onInterstitialClosed();
    void onBannerLoaded(const platform::ads::OptionalAdInfo& info);
    void onBannerFailedToLoad(const platform::ads::AdError& error);
    void onBannerClicked(const platform::ads::OptionalAdInfo& info);
    void OnBannerScreenPresented(const platform::ads::OptionalAdInfo& info);
    void OnBannerScreenDismissed(const platform::ads::OptionalAdInfo& info);
    void OnBannerLeftApplication(const platform::ads::OptionalAdInfo& info);
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClickedEvent(const platform::ads::RewardPlacement& placement);
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const platform::ads::RewardPlacement& placement);
    void RewardedVideoAdShowFailedEvent(const platform::ads::AdError& error);

    // Handlers no event is wired to; scene data may bind them.
    void onInterstitialLoaded(bool isPrecache);
    void onInterstitialExpired();
    void onRewardedVideoLoaded(bool isPrecache);
    void onRewardedVideoFailedToLoad();
    void onRewardedVideoShowFailed();
    void onRewardedVideoShown();
    void onRewardedVideoClicked();
    void onRewardedVideoClosed(bool finished);
    void onRewardedVideoFinished(double amount, const std::string& name);
    void onRewardedVideoExpired();
    void onBannerShown();
    void onBannerExpired();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    bool rewardedArmed() const { return _activatedRewardedWithCallback; }

private:
    void Initialize();
    void LoadBanner();
    void EndInterstitial(std::string_view logLine, bool warning);
    void FireInterstitialCallback();
    void ChangeScene();
    // AdsEvents.OnShowInterstitial: an in-level ad break's request.
    void AnswerShowInterstitialRequest() { ShowInterstitial({}); }
    // Null when the engine runs without an ad service (built without the host).
    platform::ads::AdNetwork* Network() const;

    // Whether an open banner-off window other than `except` covers this scene.
    bool BannerCovered(const WindowOffBanner* except = nullptr) const;

    bool _showBanner = true;
    bool _bannerLoaded = false;
    bool _showInterstitial = false;
    Callback<void()> _interstitialCallback;
    bool _activatedRewardedWithCallback = false;
    Callback<void()> _rewardedCallback;
    platform::ads::AdService* _service = nullptr;  // the engine's, outlives every scene
};

}  // namespace Kelvaro::Ads
