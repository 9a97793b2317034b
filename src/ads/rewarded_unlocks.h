#pragma once
// Rewarded unlocks and banner-off windows.
//
// RewardedConstraint unlocks something for good once the player has watched a rewarded
// video to its reward: what it unlocks is whatever scene data binds to its event. The
// success is stored under the instance's own UUID key, and the unlock is replayed every
// time its scene starts. With an offer window it asks first (RewardedOffer: "Watch a 15 s
// video to unlock the SUV?", WATCH or NO THANKS), so no click starts a video unasked. WindowOffBanner hides the banner while its window is shown, keeps one
// still loading from coming up over it, and lets it back once the last such window closes.
// OfferCarReward shows the garage's watch-video button on the offer car while it is not
// owned, and grants that car when the video pays.
#include <string>
#include <string_view>

#include "core/callback.h"
#include "core/popup.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/wired_event.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {
class CarSelection;
}

namespace Kelvaro::Ads {

class AdInitializator;

class RewardedOffer;

class RewardedConstraint : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::RewardedConstraint";
    static void Reflect(platform::TypeBuilder<RewardedConstraint>& type);

    // A new instance gets a fresh key; scene data keeps the one it got when it was placed.
    RewardedConstraint();

    void WatchAd();
    void Start() override;

    const std::string& key() const { return _hash; }
    // A random UUID in its standard text form: 8-4-4-4-12 lowercase hexadecimal digits.
    static std::string NewUuid();

private:
    void Play();
    void Rewarded();
    void WatchFinished();
    int GetValue() const;

    platform::Ref<AdInitializator> _adInitializator;
    platform::Ref<RewardedOffer> _offer;  // optional: the window that asks first
    std::string _question;                // what it asks
    platform::WiredEvent _adWatchFinished;  // the unlock: also replayed each time the scene starts
    platform::WiredEvent _rewardEarned;     // only the moment the video pays (the paint put on at once)
    std::string _hash;
};

// The question before a rewarded video: its text, and WATCH or NO THANKS.
class RewardedOffer : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::RewardedOffer";
    static void Reflect(platform::TypeBuilder<RewardedOffer>& type);

    void Ask(const std::string& question, Callback<void()> watch);
    void Watch();
    void NoThanks();
    void Start() override { DisablePopUp(); }

private:
    platform::Ref<platform::Text> _question;
    Callback<void()> _watch;  // the question open now, if any
};

class WindowOffBanner : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::WindowOffBanner";
    static void Reflect(platform::TypeBuilder<WindowOffBanner>&) {}
    void OnEnable() override;
    void OnDisable() override;
};

class OfferCarReward : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::OfferCarReward";
    static void Reflect(platform::TypeBuilder<OfferCarReward>& type);

    // Owns the offer car for good; the lock goes if the car is on show. Safe to repeat.
    void Grant();

    void OnEnable() override;
    void OnDisable() override;

private:
    using Listener = Callback<void()>;
    int OfferIndex() const;
    void Refresh();

    platform::Ref<Menu::CarSelection> _carSelection;
    platform::Ref<platform::GameObject> _watchButton;
};

}  // namespace Kelvaro::Ads
