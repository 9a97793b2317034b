#pragma once
// The house network: our own ad network, serving the game's own promotions (its cars, the
// career, free driving) from assets/ads/. It behaves as a real network does: loads take
// a while and may find no ad or fail, with error codes; failed loads back off; a rewarded
// video loads by itself after start-up and after each showing; interstitials keep a
// frequency cap. Every chance is drawn from a generator seeded by the settings, so a run
// with the same inputs serves the same ads at the same times.
//
// While an interstitial or a rewarded video is on screen the game gets no input (the
// overlay takes every pointer) and its sounds are muted. The interstitial's close control
// works after a countdown; the rewarded showcase plays for its length with a progress bar
// and pays only when it ends, so closing it early pays nothing. Pausing the application
// stops both clocks.
#include <optional>
#include <random>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_settings.h"
#include "platform/ads/house_overlay.h"
#include "platform/runtime/engine.h"

namespace platform::ads {

class HouseNetwork : public AdNetwork {
public:
    HouseNetwork(Engine& engine, AdSettings settings);
    ~HouseNetwork() override;

    void Initialize(std::string_view appKey, const std::vector<std::string>& adUnits) override;
    void ValidateIntegration() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo() override;
    void LoadBanner(BannerSize size, BannerPosition position, std::optional<std::string> placement) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void OnApplicationPause(bool paused) override;
    bool IsShowingFullScreen() const override { return _screen != Screen::None; }
    // Ends a rewarded video, paid or not: the close control once it has paid, or the "CLOSE"
    // answer to "Close and lose the reward?", which the close control asks before then.
    void LeaveRewarded();

    enum class Screen { None, Interstitial, Rewarded };
    Screen screen() const { return _screen; }
    bool bannerVisible() const { return _bannerVisible; }
    // The player's controls on a full-screen ad (the overlay's buttons call them too).
    void PressClose();
    void PressAction();

private:
    enum class Slot { Empty, Loading, Loaded };
    struct Unit {
        Slot slot = Slot::Empty;
        int failures = 0;          // in a row, for the back-off
        unsigned generation = 0;   // a destroyed or replaced load answers nothing
        const Creative* creative = nullptr;
    };

    void Tick() override;
    bool Serving() const { return _settings.enabled && _keyAccepted; }
    double LoadLatency(const Unit& unit);
    // Draws the outcome of a load: nothing on success, else the error.
    std::optional<AdError> DrawFailure(double fill);
    const Creative& Pick(const std::vector<Creative>& list);
    void StartInterstitialLoad();
    void StartRewardedLoad();
    void StartBannerLoad();
    bool Capped() const;
    void BeginScreen(Screen screen);
    void EndScreen();
    OptionalAdInfo InfoOf(const char* unit, const Unit& state) const;

    Engine* _engine;
    AdSettings _settings;
    std::mt19937 _random;
    HouseOverlay _overlay;
    std::vector<std::string> _adUnits;
    bool _keyAccepted = false;
    bool _initialized = false;
    bool _initAnswerQueued = false;  // an initialisation answer is on its way
    bool _interstitialWanted = false;  // asked for before start-up had finished
    bool _bannerWanted = false;
    Unit _interstitial;
    Unit _rewarded;
    Unit _banner;
    bool _bannerVisible = false;
    std::optional<double> _lastFullScreenEnd;
    Screen _screen = Screen::None;
    double _screenStart = 0.0;
    const Creative* _onScreen = nullptr;
    bool _rewardPaid = false;
};

}  // namespace platform::ads
