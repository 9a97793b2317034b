#pragma once
// Timed ad breaks.
//
// AdBreak repeats for as long as its scene object is active: a wall-clock wait, then a
// warning pop-up whose label counts down once a real second, then its wired event and an
// interstitial request, and again. Wall-clock, so neither the time scale nor a slow frame
// rate stretches the rhythm. Leaving the scene cancels the wait.
//
// AdBreakPopUp is an in-level pop-up shown through GameUIEvents.OnShowAdBrake: it counts
// down in game time with a draining circle, then asks for an interstitial on
// AdsEvents.OnShowInterstitial; GameUIEvents.OnHideAdBrake hides it at any time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/callback.h"
#include "platform/host/real_time_delays.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/wired_event.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Ads {

class AdInitializator;

class AdBreak : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::AdBreak";
    static void Reflect(platform::TypeBuilder<AdBreak>& type);

    // Waits without blocking the main thread, then runs its action there.
    class Countdown {
    public:
        explicit Countdown(platform::RealTimeDelays& delays) : _delays(&delays) {}
        // The handle tells when the wait is over and cancels it when dropped.
        [[nodiscard]] platform::RealTimeDelays::Handle DoAfterDelay(std::chrono::seconds delay, std::function<void()> action) const;

    private:
        platform::RealTimeDelays* _delays;
    };

    void Start() override;
    void OnDestroy() override;

    int currentCountdown() const { return _currentCountdown; }

private:
    void StartDelay();
    void ActivateCountdown();
    void ShowAd();
    platform::TimedRoutine StartCountdown();
    void ShowNumber();

    platform::Ref<AdInitializator> _ad;
    platform::WiredEvent _showAdvertisement;
    std::int32_t _secondsInterval = 0;
    std::int32_t _adWarnInterval = 0;
    platform::Ref<platform::Text> _adCountdownText;
    std::string _adCountdownTemplate;
    platform::Ref<platform::GameObject> _countdownPopup;
    std::optional<Countdown> _countdown;
    std::chrono::seconds _delay{0};
    std::int32_t _currentCountdown = 0;
    platform::RealTimeDelays::Handle _wait;
};

}  // namespace Kelvaro::Ads

namespace Kelvaro::Game {

class AdBreakPopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::AdBreakPopUp";
    static void Reflect(platform::TypeBuilder<AdBreakPopUp>& type);

    static constexpr float StartCircleValue = 1.0f;
    static constexpr float EndCircleValue = 0.0f;

    void Start() override;
    void OnDestroy() override;

private:
    using Listener = Callback<void()>;
    void ShowAdBrake();
    void Enable() { gameObject().SetActive(true); }
    void Disable() { gameObject().SetActive(false); }
    platform::TimedRoutine StartAdBrake();
    platform::TimedRoutine FillCircle();

    platform::Ref<platform::Text> _countdown;
    platform::Ref<platform::Image> _circle;
    std::int32_t _countdownValue = 3;
};

}  // namespace Kelvaro::Game
