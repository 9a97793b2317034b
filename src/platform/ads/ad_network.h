#pragma once
// AdNetwork: what the game asks of an advertising network, and the events it answers with.
//
// Twelve operations (initialise, validate, the interstitial's load / ready / show, the
// rewarded video's available / show, the banner's load / display / hide / destroy, and the
// application's pause) and the events below. A network never raises an event from inside
// the call that caused it: it queues the event with the time it falls due on the network's
// clock, and Advance, which the ad service runs at the start of every frame on the main
// thread, delivers what is due in the order it was queued. The clock is the engine's real
// time, stopped while the application is paused.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::ads {

// Why a load or a show failed.
struct AdError {
    std::int32_t code = 0;
    std::string description;
};

// The network's description of a served ad (network, unit and creative); may be absent.
struct AdInfo {
    std::string network;
    std::string adUnit;
    std::string creative;
    std::string ToString() const;
};
using OptionalAdInfo = std::optional<AdInfo>;

// Where a rewarded video's reward comes from.
struct RewardPlacement {
    std::string name;
    std::string rewardName;
    int rewardAmount = 0;
};

// The standard banner, 320x50 density-independent pixels.
struct BannerSize {
    int width = 320;
    int height = 50;
};
enum class BannerPosition { Top, Bottom };

// A list of handlers for one event, keyed by their owner so that owner can take its handler
// off again. Main thread only. Taking one off finds it by its owner, not by a search of the
// list: a scene of many listeners leaving at once costs its size, not its square.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    void Subscribe(const void* owner, Handler handler) {
        const std::uint64_t order = _next++;
        _handlers.emplace(order, std::move(handler));
        _byOwner[owner].push_back(order);
    }
    // Takes off the owner's last handler.
    void Unsubscribe(const void* owner) {
        const auto it = _byOwner.find(owner);
        if (it == _byOwner.end()) return;
        _handlers.erase(it->second.back());
        it->second.pop_back();
        if (it->second.empty()) _byOwner.erase(it);
    }
    // Calls a copy of the list, so handlers may subscribe and unsubscribe meanwhile.
    void Raise(const Args&... args) const {
        std::vector<Handler> handlers;
        handlers.reserve(_handlers.size());
        for (const auto& [order, handler] : _handlers) handlers.push_back(handler);
        for (const Handler& handler : handlers) handler(args...);
    }
    std::size_t size() const { return _handlers.size(); }

private:
    std::map<std::uint64_t, Handler> _handlers;  // in the order subscribed
    std::unordered_map<const void*, std::vector<std::uint64_t>> _byOwner;
    std::uint64_t _next = 0;
};

// Every event a network raises, named by its role.
struct AdEvents {
    AdEvent<> initializationCompleted;
    AdEvent<> interstitialReady;
    AdEvent<AdError> interstitialLoadFailed;
    AdEvent<> interstitialShown;
    AdEvent<AdError> interstitialShowFailed;
    AdEvent<> interstitialClicked;
    AdEvent<> interstitialOpened;
    AdEvent<> interstitialClosed;
    AdEvent<OptionalAdInfo> bannerLoaded;
    AdEvent<AdError> bannerLoadFailed;
    AdEvent<OptionalAdInfo> bannerClicked;
    AdEvent<OptionalAdInfo> bannerScreenPresented;
    AdEvent<OptionalAdInfo> bannerScreenDismissed;
    AdEvent<OptionalAdInfo> bannerLeftApplication;
    AdEvent<> rewardedOpened;
    AdEvent<RewardPlacement> rewardedClicked;
    AdEvent<> rewardedClosed;
    AdEvent<bool> rewardedAvailabilityChanged;
    AdEvent<> rewardedStarted;
    AdEvent<> rewardedEnded;
    AdEvent<RewardPlacement> rewardedRewarded;
    AdEvent<AdError> rewardedShowFailed;
};

class AdNetwork {
public:
    AdNetwork() = default;
    virtual ~AdNetwork() = default;
    // Queued events point at their network: it stays where it was made.
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // 1. Starts the network for the account `appKey` and the ad units named; answers with
    //    initializationCompleted.
    virtual void Initialize(std::string_view appKey, const std::vector<std::string>& adUnits) = 0;
    // 2. Checks the integration (a diagnostic; nothing depends on it).
    virtual void ValidateIntegration() = 0;
    // 3. Answers with interstitialReady or interstitialLoadFailed.
    virtual void LoadInterstitial() = 0;
    // 4.
    virtual bool IsInterstitialReady() const = 0;
    // 5. Answers with exactly one of interstitialClosed or interstitialShowFailed.
    virtual void ShowInterstitial() = 0;
    // 6.
    virtual bool IsRewardedVideoAvailable() const = 0;
    // 7. rewardedRewarded once the player has earned it; rewardedShowFailed when it cannot play.
    virtual void ShowRewardedVideo() = 0;
    // 8. Answers with bannerLoaded or bannerLoadFailed.
    virtual void LoadBanner(BannerSize size, BannerPosition position, std::optional<std::string> placement) = 0;
    // 9. The loaded banner shows. 10. It hides and stays loaded. 11. It is removed.
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;
    // 12.
    virtual void OnApplicationPause(bool paused) = 0;
    // Whether an interstitial or a rewarded video fills the screen now (a network that draws
    // none of its own, as a script, never does).
    virtual bool IsShowingFullScreen() const { return false; }

    AdEvents& events() { return _events; }

    // More events due in one frame than any real network raises: a storm (events that answer
    // each other), of which the rest are dropped.
    static constexpr std::size_t kMaxEventsPerFrame = 256;

    // Start of a frame, main thread: moves the clock to `realNow` (unless paused), lets the
    // network act, then delivers the events due, at most kMaxEventsPerFrame of them; returns
    // how many more were due and dropped.
    std::size_t Advance(double realNow);
    double clock() const { return _clock; }
    bool paused() const { return _paused; }

protected:
    // Queues `raise` to run `delay` seconds of network time from now; 0 is the next delivery.
    void Queue(double delay, std::function<void()> raise);
    void SetPaused(bool paused) { _paused = paused; }
    // Runs once a frame before delivery, with the clock already moved.
    virtual void Tick() {}

private:
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> raise;
    };
    AdEvents _events;
    std::vector<Pending> _pending;
    std::uint64_t _queued = 0;
    double _clock = 0.0;
    std::optional<double> _lastRealNow;
    bool _paused = false;
};

// The error codes and descriptions our networks use.
namespace errors {
inline const AdError NotInitialized{501, "The ad network is not initialised"};
inline const AdError NoFill{509, "No ad to show: no fill"};
inline const AdError ConnectionFailed{520, "Connection to the ad server failed"};
inline const AdError AlreadyShowing{1022, "Another ad is already on screen"};
inline const AdError InterstitialNotReady{1023, "No interstitial is loaded"};
inline const AdError RewardedNotAvailable{1024, "No rewarded video is loaded"};
inline const AdError BannerNoFill{606, "No banner to show: no fill"};
inline const AdError Capped{526, "Capped: too soon after the last interstitial"};
}  // namespace errors

}  // namespace platform::ads
