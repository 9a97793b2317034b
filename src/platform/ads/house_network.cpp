/*
 * Plays a live ad network from the settings, a seeded generator and local creatives. Each format
 * has a slot that goes from empty to loading to loaded, and a load's outcome is drawn when its
 * queued callback runs, not when it is asked for. Showing a full-screen ad empties its slot and
 * hands the creative to the overlay; Tick then follows the time on screen, and the overlay's
 * buttons come back through PressClose, PressAction and LeaveRewarded. Interstitials and rewarded
 * videos share one screen state, so the two are never up together.
 */
#include "platform/ads/house_network.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/log.h"
#include "platform/audio/audio_device.h"
#include "platform/input/input.h"

namespace platform::ads {

namespace {

const RewardPlacement kPlacement{"DefaultRewardedVideo", "Unlock", 1};

}  // namespace

// Members are set up in the order the header declares them. The settings are moved in first, so
// the seed has to be read from _settings, not from the parameter.
HouseNetwork::HouseNetwork(Engine& engine, AdSettings settings)
    : _engine(&engine),
      _settings(std::move(settings)),
      _random(_settings.house.seed),
      _overlay(engine, {[this] { PressClose(); }, [this] { PressAction(); }, [this] { LeaveRewarded(); }}) {}

HouseNetwork::~HouseNetwork() = default;

// The key is judged again on every call, so a later call with a malformed key stops the network
// serving even after a good start.
void HouseNetwork::Initialize(std::string_view appKey, const std::vector<std::string>& adUnits) {
    _keyAccepted = IsValidAppKey(appKey);
    _adUnits = adUnits;
    if (!Serving()) return;  // ads are off: nothing ever answers
    // Every scene starts the network again; once it runs, that only repeats the news. One
    // answer reaches every listener, so calls made before it is out share it: a scene of N
    // starters costs N, not N answers to N listeners each.
    if (std::exchange(_initAnswerQueued, true)) return;
    Queue(_initialized ? 0.0 : _settings.house.initLatency, [this] {
        // Cleared before the listeners run, so one that calls Initialize again gets a fresh answer
        // queued.
        _initAnswerQueued = false;
        const bool first = !_initialized;
        _initialized = true;
        events().initializationCompleted.Raise();
        if (!first) return;
        // Requests made too early run now, once each however often they were made. If a listener
        // has just started an interstitial load, LoadInterstitial sees it loading and starts no
        // second one.
        if (std::exchange(_interstitialWanted, false)) LoadInterstitial();
        if (std::exchange(_bannerWanted, false)) StartBannerLoad();
        StartRewardedLoad();
    });
}

void HouseNetwork::ValidateIntegration() {
    // The settings and creatives were checked when read; what is left is what the game named.
    for (const std::string& unit : _adUnits)
        if (unit != "interstitial" && unit != "banner" && unit != "rewardedVideo")
            _engine->log().Warning("House ad network: unknown ad unit \"" + unit + "\"");
}

double HouseNetwork::LoadLatency(const Unit& unit) {
    const HouseSettings& h = _settings.house;
    // The top 24 of the generator's 32 bits divided by 2^24 give a number from 0 up to, but not
    // including, 1.
    const double u = static_cast<double>(_random() >> 8) / 16777216.0;
    // The back-off doubles with each failure in a row: 1, 2, 4, 8 seconds, up to retryBackoffMax.
    // With latencies from 1 to 3, u at 0.5 and three failures, the wait is 2 + 4 = 6 seconds.
    const double backoff = unit.failures > 0 ? std::min(h.retryBackoffMax, std::ldexp(1.0, unit.failures - 1)) : 0.0;
    return h.loadLatencyMin + (h.loadLatencyMax - h.loadLatencyMin) * u + backoff;
}

std::optional<AdError> HouseNetwork::DrawFailure(double fill) {
    // Our own draws rather than std distributions, so every platform serves the same.
    const auto draw = [this] { return static_cast<double>(_random() >> 8) / 16777216.0; };
    // Draws stay below 1, so a failureRate of 0 never fails and a fill of 1 always finds an ad.
    // With a rate of 0.1 and a fill of 0.8, draws of 0.5 and 0.85 give NoFill. The second draw is
    // taken only if the first passes.
    if (draw() < _settings.house.failureRate) return errors::ConnectionFailed;
    if (draw() >= fill) return errors::NoFill;
    return std::nullopt;
}

// The list must not be empty, as the remainder by zero is undefined. Callers keep the address of
// the result, which points into the lists held by _settings.
const Creative& HouseNetwork::Pick(const std::vector<Creative>& list) { return list[_random() % list.size()]; }

OptionalAdInfo HouseNetwork::InfoOf(const char* unit, const Unit& state) const {
    if (!state.creative) return std::nullopt;
    return AdInfo{"house", unit, state.creative->id};
}

void HouseNetwork::LoadInterstitial() {
    if (!Serving()) return;
    if (!_initialized) {
        _interstitialWanted = true;
        return;
    }
    if (_interstitial.slot == Slot::Loading) return;
    if (_interstitial.slot == Slot::Loaded) {
        Queue(0.0, [this] { events().interstitialReady.Raise(); });
        return;
    }
    StartInterstitialLoad();
}

void HouseNetwork::StartInterstitialLoad() {
    _interstitial.slot = Slot::Loading;
    const unsigned generation = ++_interstitial.generation;
    Queue(LoadLatency(_interstitial), [this, generation] {
        if (generation != _interstitial.generation) return;
        if (const auto failure = DrawFailure(_settings.house.interstitialFill)) {
            _interstitial.slot = Slot::Empty;
            // Unlike a rewarded video, a failed interstitial is not tried again here; the count
            // only lengthens the next load the game asks for.
            ++_interstitial.failures;
            events().interstitialLoadFailed.Raise(*failure);
            return;
        }
        // Replaces the whole unit: the failure count goes back to 0, ending the back-off, while
        // the generation is carried over so that numbers of older loads cannot come round again.
        _interstitial = {Slot::Loaded, 0, generation, &Pick(_settings.creatives.interstitials)};
        events().interstitialReady.Raise();
    });
}

// With a cap of 30 and an ad that ended at 100, the answer is yes at 129 and no at 130. Before the
// first full-screen ad there is no cap.
bool HouseNetwork::Capped() const {
    return _lastFullScreenEnd && clock() - *_lastFullScreenEnd < _settings.house.frequencyCap;
}

bool HouseNetwork::IsInterstitialReady() const {
    return Serving() && _initialized && _interstitial.slot == Slot::Loaded && _screen == Screen::None && !Capped();
}

void HouseNetwork::ShowInterstitial() {
    if (!IsInterstitialReady()) {
        // Several reasons can hold at once; the first in this order is the one reported.
        const AdError error = !Serving() || !_initialized            ? errors::NotInitialized
                              : _screen != Screen::None              ? errors::AlreadyShowing
                              : _interstitial.slot != Slot::Loaded ? errors::InterstitialNotReady
                                                                     : errors::Capped;
        Queue(0.0, [this, error] { events().interstitialShowFailed.Raise(error); });
        return;
    }
    _onScreen = _interstitial.creative;
    _interstitial.slot = Slot::Empty;
    BeginScreen(Screen::Interstitial);
    _overlay.ShowInterstitial(*_onScreen);
    _overlay.SetCloseCountdown(_settings.house.closeDelay);
    Queue(0.0, [this] { events().interstitialOpened.Raise(); });
    Queue(0.0, [this] { events().interstitialShown.Raise(); });
}

bool HouseNetwork::IsRewardedVideoAvailable() const {
    return Serving() && _initialized && _rewarded.slot == Slot::Loaded && _screen == Screen::None;
}

void HouseNetwork::StartRewardedLoad() {
    if (!Serving() || !_initialized || _rewarded.slot != Slot::Empty) return;
    _rewarded.slot = Slot::Loading;
    const unsigned generation = ++_rewarded.generation;
    Queue(LoadLatency(_rewarded), [this, generation] {
        if (generation != _rewarded.generation) return;
        if (DrawFailure(_settings.house.rewardedFill)) {
            // Rewarded videos are the network's own business: it tries again, backing off.
            _rewarded.slot = Slot::Empty;
            // The slot must be empty again before the retry, or the guard in StartRewardedLoad
            // would turn it away; the raised count makes the next wait longer.
            ++_rewarded.failures;
            StartRewardedLoad();
            return;
        }
        _rewarded = {Slot::Loaded, 0, generation, &Pick(_settings.creatives.rewarded)};
        events().rewardedAvailabilityChanged.Raise(true);
    });
}

void HouseNetwork::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable()) {
        const AdError error = _screen != Screen::None ? errors::AlreadyShowing : errors::RewardedNotAvailable;
        Queue(0.0, [this, error] { events().rewardedShowFailed.Raise(error); });
        return;
    }
    _onScreen = _rewarded.creative;
    _rewarded.slot = Slot::Empty;
    // Left set from the last video, this would let the new one be closed without the question and
    // never pay.
    _rewardPaid = false;
    BeginScreen(Screen::Rewarded);
    _overlay.ShowRewarded(*_onScreen);
    Queue(0.0, [this] { events().rewardedAvailabilityChanged.Raise(false); });
    Queue(0.0, [this] { events().rewardedOpened.Raise(); });
    Queue(0.0, [this] { events().rewardedStarted.Raise(); });
}

void HouseNetwork::LoadBanner(BannerSize, BannerPosition, std::optional<std::string>) {
    // One size and place: the standard banner at the top, whatever is asked.
    if (!Serving()) return;
    if (!_initialized) {
        _bannerWanted = true;
        return;
    }
    StartBannerLoad();
}

void HouseNetwork::StartBannerLoad() {
    // A new load takes the present banner down at once; the game has to call DisplayBanner again
    // when it has loaded.
    _bannerVisible = false;
    _overlay.HideBanner();
    _banner.slot = Slot::Loading;
    const unsigned generation = ++_banner.generation;
    Queue(LoadLatency(_banner), [this, generation] {
        if (generation != _banner.generation) return;
        if (const auto failure = DrawFailure(_settings.house.bannerFill)) {
            _banner.slot = Slot::Empty;
            ++_banner.failures;
            events().bannerLoadFailed.Raise(failure->code == errors::NoFill.code ? errors::BannerNoFill : *failure);
            return;
        }
        _banner = {Slot::Loaded, 0, generation, &Pick(_settings.creatives.banners)};
        events().bannerLoaded.Raise(InfoOf("banner", _banner));
    });
}

void HouseNetwork::DisplayBanner() {
    if (_banner.slot != Slot::Loaded) return;
    _bannerVisible = true;
    _overlay.ShowBanner(*_banner.creative);
}

void HouseNetwork::HideBanner() {
    _bannerVisible = false;
    _overlay.HideBanner();
}

void HouseNetwork::DestroyBanner() {
    // Makes a load still under way drop its answer; clearing _bannerWanted below does the same for
    // a request waiting on start-up.
    ++_banner.generation;
    _banner.slot = Slot::Empty;
    _banner.creative = nullptr;
    _bannerWanted = false;
    HideBanner();
}

void HouseNetwork::OnApplicationPause(bool paused) { SetPaused(paused); }

void HouseNetwork::BeginScreen(Screen screen) {
    _screen = screen;
    _screenStart = clock();
    if (Input* input = _engine->subsystem<Input>()) input->SetCaptured(true);
    if (auto* audio = _engine->subsystem<audio::AudioDevice>()) audio->SetMuted(true);
}

// The frequency cap runs from the end of every full-screen ad, rewarded videos too: a player who
// just sat through one is not shown another straight after.
void HouseNetwork::EndScreen() {
    _screen = Screen::None;
    _lastFullScreenEnd = clock();
    _onScreen = nullptr;
    _overlay.HideFullScreen();
    if (Input* input = _engine->subsystem<Input>()) input->SetCaptured(false);
    if (auto* audio = _engine->subsystem<audio::AudioDevice>()) audio->SetMuted(false);
}

void HouseNetwork::Tick() {
    const double elapsed = clock() - _screenStart;
    if (_screen == Screen::Interstitial) {
        _overlay.SetCloseCountdown(_settings.house.closeDelay - elapsed);
    } else if (_screen == Screen::Rewarded) {
        const double length = _settings.house.rewardedLength;
        // The flag lets the two events go out once, although this test holds on each later tick
        // until the video is closed.
        if (!_rewardPaid && elapsed >= length) {
            _rewardPaid = true;
            Queue(0.0, [this] { events().rewardedEnded.Raise(); });
            Queue(0.0, [this] { events().rewardedRewarded.Raise(kPlacement); });
        }
        _overlay.SetRewardedProgress(std::min(elapsed, length), length, _rewardPaid);
    }
}

void HouseNetwork::PressClose() {
    if (_screen == Screen::Interstitial) {
        // Checked here too, since PressClose is public and can be called without the overlay's
        // button.
        if (clock() - _screenStart < _settings.house.closeDelay) return;
        EndScreen();
        Queue(0.0, [this] { events().interstitialClosed.Raise(); });
    } else if (_screen == Screen::Rewarded) {
        // Before the reward, the player is asked whether to give it up.
        if (!_rewardPaid) return _overlay.AskToLeaveRewarded();
        LeaveRewarded();
    }
}

void HouseNetwork::LeaveRewarded() {
    if (_screen != Screen::Rewarded) return;
    EndScreen();
    Queue(0.0, [this] { events().rewardedClosed.Raise(); });
    // ShowRewardedVideo has already emptied the slot, so the load of the next video can start
    // here.
    StartRewardedLoad();
}

void HouseNetwork::PressAction() {
    if (_screen == Screen::Interstitial) Queue(0.0, [this] { events().interstitialClicked.Raise(); });
}

}  // namespace platform::ads
