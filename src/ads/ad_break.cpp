/*
 * Runs two separate warn-then-advertise sequences. In the first, Start works out the wait and
 * StartDelay hands it to the real-time clock; when it ends, a routine counts down on the label,
 * asks for the ad and calls StartDelay again, so the cycle feeds itself. The second stays inactive
 * until an event wakes it, then runs routines for the number and the circle side by side and asks
 * for its ad through an event.
 */
#include "ads/ad_break.h"

#include <algorithm>

#include "ads/ad_initializator.h"
#include "core/events.h"
#include "platform/base/log.h"

namespace Kelvaro::Ads {

namespace {

// The template with every {0} replaced by the number.
std::string Format(const std::string& pattern, std::int32_t value) {
    const std::string number = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < pattern.size();) {
        // compare stops at the end of the pattern, so a lone brace there is read without overrun.
        // "{0} s" with 5 gives "5 s".
        if (pattern.compare(i, 3, "{0}") == 0) {
            text += number;
            i += 3;
        } else {
            text += pattern[i++];
        }
    }
    return text;
}

}  // namespace

void AdBreak::Reflect(platform::TypeBuilder<AdBreak>& type) {
    type.Field("_ad", &AdBreak::_ad)
        .Field("_showAdvertisement", &AdBreak::_showAdvertisement)
        .Field("_secondsInterval", &AdBreak::_secondsInterval)
        .Field("_adWarnInterval", &AdBreak::_adWarnInterval)
        .Field("_adCountdownText", &AdBreak::_adCountdownText)
        .Field("_adCountdownTemplate", &AdBreak::_adCountdownTemplate)
        .Field("_countdownPopup", &AdBreak::_countdownPopup);
}

platform::RealTimeDelays::Handle AdBreak::Countdown::DoAfterDelay(std::chrono::seconds delay,
                                                                 std::function<void()> action) const {
    return _delays->After(static_cast<double>(delay.count()), std::move(action));
}

void AdBreak::Start() {
    // A warning longer than the rhythm would wait a negative time: the countdown then starts at once.
    _delay = std::chrono::seconds(std::max(_secondsInterval - _adWarnInterval, 0));
    platform::RealTimeDelays* delays = engine().subsystem<platform::RealTimeDelays>();
    if (!delays) {
        engine().log().Warning("AdBreak on " + gameObject().Path() + ": no real-time clock to wait on; no ad breaks");
        return;
    }
    // Must be filled before StartDelay, which dereferences it. Without a clock it stays empty and
    // no wait is ever started.
    _countdown.emplace(*delays);
    StartDelay();
}

// The pending action holds a bare this, so it must not outlive the component.
void AdBreak::OnDestroy() { _wait.Cancel(); }

void AdBreak::StartDelay() {
    _wait = _countdown->DoAfterDelay(_delay, [this] { ActivateCountdown(); });
}

void AdBreak::ActivateCountdown() {
    // A wait that ends while the object is inactive starts nothing: the cycle is over.
    if (!isActiveAndEnabled()) return;
    StartRoutine(StartCountdown());
}

void AdBreak::ShowNumber() {
    if (platform::Text* label = _adCountdownText.get()) label->text = Format(_adCountdownTemplate, _currentCountdown);
}

platform::TimedRoutine AdBreak::StartCountdown() {
    _currentCountdown = _adWarnInterval;
    ShowNumber();
    if (platform::GameObject* popup = _countdownPopup.get()) popup->SetActive(true);
    // With _adWarnInterval 3 the label holds 3, 2, 1 and 0 for a second each, four waits in all;
    // the step to -1 ends the loop, and the pop-up is hidden before the routine waits again.
    while (_currentCountdown >= 0) {
        co_await platform::WaitForSecondsRealtime{1.0};
        --_currentCountdown;
        ShowNumber();
    }
    if (platform::GameObject* popup = _countdownPopup.get()) popup->SetActive(false);
    _currentCountdown = _adWarnInterval;
    ShowAd();
    // The next wait runs from the ad request, not from the end of the ad.
    StartDelay();
}

void AdBreak::ShowAd() {
    _showAdvertisement.Invoke();
    if (AdInitializator* ad = _ad.get()) ad->ShowInterstitial({});
}

}  // namespace Kelvaro::Ads

namespace Kelvaro::Game {

// _countdownValue is not registered here, so it keeps its default of 3.
void AdBreakPopUp::Reflect(platform::TypeBuilder<AdBreakPopUp>& type) {
    type.Field("_countdown", &AdBreakPopUp::_countdown).Field("_circle", &AdBreakPopUp::_circle);
}

void AdBreakPopUp::Start() {
    GameUIEvents::OnShowAdBrake.Subscribe(Listener::Bind<&AdBreakPopUp::ShowAdBrake>(this));
    GameUIEvents::OnHideAdBrake.Subscribe(Listener::Bind<&AdBreakPopUp::Disable>(this));
    // The subscriptions last until OnDestroy, so a show event still reaches this object while it
    // is inactive.
    Disable();
}

void AdBreakPopUp::OnDestroy() {
    GameUIEvents::OnShowAdBrake.Unsubscribe(Listener::Bind<&AdBreakPopUp::ShowAdBrake>(this));
    GameUIEvents::OnHideAdBrake.Unsubscribe(Listener::Bind<&AdBreakPopUp::Disable>(this));
}

void AdBreakPopUp::ShowAdBrake() {
    Enable();
    StartRoutine(StartAdBrake());
}

platform::TimedRoutine AdBreakPopUp::StartAdBrake() {
    std::int32_t current = _countdownValue;
    for (std::int32_t i = 0; i < _countdownValue; ++i) {
        StartRoutine(FillCircle());
        if (platform::Text* label = _countdown.get()) label->text = std::to_string(current);
        --current;
        co_await platform::WaitForSeconds{1.0};
    }
    Ads::AdsEvents::SendShowInterstitial();
    Disable();
}

platform::TimedRoutine AdBreakPopUp::FillCircle() {
    float elapsed = 0.0f;
    while (elapsed < 1.0f) {
        // The fill falls as elapsed grows: a quarter of a second in, it is 0.75.
        if (platform::Image* circle = _circle.get())
            circle->fill = StartCircleValue + (EndCircleValue - StartCircleValue) * std::clamp(elapsed, 0.0f, 1.0f);
        elapsed += engine().time().deltaTime();
        co_await platform::NextFrame{};
    }
    // The last frame of the loop can leave the fill just above zero, so the end value is set
    // outright.
    if (platform::Image* circle = _circle.get()) circle->fill = EndCircleValue;
}

}  // namespace Kelvaro::Game
