#pragma once
// A scripted ad network for tests and automated play (--ad-network scripted:FILE): it
// answers the game's questions and raises the events the script names, at fixed times or
// whenever the game calls an operation, and records every call it gets.
//
//   # what "is an interstitial ready" and "is a rewarded video available" answer (default false)
//   answer interstitial-ready true
//   answer rewarded-available true
//   # EVENT at T seconds of the network's clock (real time, stopped while paused)
//   at 1.5 interstitial-ready
//   # EVENT D seconds after every call of OPERATION
//   on initialize 0.2 initialization-completed
//   on load-interstitial 0.5 interstitial-load-failed 509 "No fill"
//   on show-interstitial 3 interstitial-closed
//   on show-rewarded-video 0 answer rewarded-available false
//
// Events: initialization-completed, interstitial-ready, interstitial-load-failed CODE TEXT,
// interstitial-shown, interstitial-show-failed CODE TEXT, interstitial-clicked,
// interstitial-opened, interstitial-closed, banner-loaded [CREATIVE], banner-load-failed
// CODE TEXT, banner-clicked, banner-screen-presented, banner-screen-dismissed,
// banner-left-application (these four take [CREATIVE] too; without it the ad info is
// absent), rewarded-opened, rewarded-clicked, rewarded-closed,
// rewarded-availability-changed true|false, rewarded-started, rewarded-ended,
// rewarded-rewarded, rewarded-show-failed CODE TEXT, and "answer QUESTION true|false".
// Operations: initialize, validate-integration, load-interstitial, show-interstitial,
// show-rewarded-video, load-banner, display-banner, hide-banner, destroy-banner,
// application-pause.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"

namespace platform::ads {

class ScriptedNetwork : public AdNetwork {
public:
    static constexpr std::size_t kMaxScriptBytes = 1u << 20;
    // Delays and times beyond this many seconds (a year) are refused: they could never come.
    static constexpr double kMaxSeconds = 365.0 * 24 * 3600;

    // Null with `error` ("FILE:LINE: why") when the script cannot be read.
    static std::unique_ptr<ScriptedNetwork> Parse(const std::string& text, const std::string& fileName, std::string& error);
    static std::unique_ptr<ScriptedNetwork> Load(const std::filesystem::path& file, std::string& error);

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

    // Every operation called so far, as "NAME [ARGS]" (the key as "key-valid" or "key-malformed").
    const std::vector<std::string>& calls() const { return _calls; }
    bool bannerVisible() const { return _bannerVisible; }

private:
    struct Event {
        std::string name;
        std::vector<std::string> args;
    };
    struct Timed {
        double time;
        Event event;
    };
    struct Reaction {
        std::string operation;
        double delay;
        Event event;
    };
    ScriptedNetwork() = default;
    void Tick() override;
    void Called(const std::string& operation, const std::string& args = {});
    void Raise(const Event& event);

    bool _interstitialReady = false;
    bool _rewardedAvailable = false;
    bool _bannerVisible = false;
    std::vector<Timed> _timed;  // by time
    std::size_t _nextTimed = 0;
    std::vector<Reaction> _reactions;
    std::vector<std::string> _calls;
};

}  // namespace platform::ads
