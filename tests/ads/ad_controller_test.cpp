// The ad controller against a scripted network: what it asks the network, in what order,
// what it logs for each event, and when it lets a waiting scene activate.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_initializator.h"
#include "core/events.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/scripted_network.h"
#include "scenes/scene_transition.h"
#include "support/test_support.h"

namespace {

using Kelvaro::Callback;
using Kelvaro::Ads::AdInitializator;
using platform::ads::ScriptedNetwork;

struct AdStage {
    test::HeadlessGame game;

    // The script plays the network's part: "answer" sets what a query returns, "at" fires an event
    // at a given time, and "on" fires one a delay after a call. The default scene has banner and
    // interstitials on; AdStageQuiet has both off.
    explicit AdStage(const std::string& script, const std::string& scene = "AdStage")
        : game({.assets = test::FixturesDir() / "ads", .scene = scene, .adNetwork = "scripted", .adScript = script}) {}

    AdInitializator& ads() { return *game.Get<AdInitializator>("/SceneTransition"); }
    ScriptedNetwork& network() {
        return dynamic_cast<ScriptedNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client());
    }
    const std::vector<std::string>& calls() { return network().calls(); }
    // Matches the whole recorded call, arguments included, so a banner asked for with another size
    // or position would not be counted.
    long Count(const std::string& call) { return std::count(calls().begin(), calls().end(), call); }
    // The added newline pins the end of the line, so trailing spaces matter; the start is not
    // pinned.
    bool Logged(const std::string& line) const { return game.out().find(line + "\n") != std::string::npos; }
    // A background load of the other scene, held back as a switch holds it.
    std::shared_ptr<platform::SceneLoad> HoldSwitch() {
        // The load is held back before any frame can run, so it cannot activate early. It is
        // stored on the transition because that is where the controller's permission to activate
        // reaches it; the returned pointer lets a test watch the flag.
        auto* transition = game.Get<Kelvaro::Scenes::SceneTransition>("/SceneTransition");
        transition->_loadingSceneOperation = game.engine().LoadSceneAsync("AdStageQuiet");
        transition->_loadingSceneOperation->SetAllowSceneActivation(false);
        return transition->_loadingSceneOperation;
    }
};

TEST(AdController, StartsTheNetworkAndAsksForTheBannerOnItsFirstFrameAndOnceMoreWhenStarted) {
    AdStage stage("on initialize 0.5 initialization-completed\n");
    stage.game.RunSeconds(0.1);
    // Initialization completes 0.5 s after the call, so at 0.1 s only the first frame's requests
    // exist. Comparing whole lists also catches extra calls and wrong order.
    EXPECT_EQ(stage.calls(), (std::vector<std::string>{"initialize key-valid interstitial,banner", "load-banner 320x50 top none"}));
    stage.game.RunSeconds(1.0);
    EXPECT_EQ(stage.calls(), (std::vector<std::string>{"initialize key-valid interstitial,banner", "load-banner 320x50 top none",
                                                       "validate-integration", "load-interstitial", "load-banner 320x50 top none"}));
    EXPECT_NE(stage.game.out().find("[info] initializing banner\n[info] SDK initialized\n[info] show banner field: True\n"
                                    "[info] initializing banner\n"),
              std::string::npos)
        << stage.game.out();
}

TEST(AdController, WithTheBannerOffNoBannerIsAskedForOrShownAndTheLineSaysFalse) {
    // The banner-loaded event is fired without a request, to show that a loaded banner is logged
    // yet not displayed while the banner is off.
    AdStage stage("on initialize 0 initialization-completed\nat 0.5 banner-loaded promo\n", "AdStageQuiet");
    stage.game.RunSeconds(1.0);
    EXPECT_EQ(stage.Count("load-banner 320x50 top none"), 0);
    EXPECT_EQ(stage.Count("display-banner"), 0);
    EXPECT_TRUE(stage.Logged("[info] show banner field: False"));
    EXPECT_TRUE(stage.Logged("[info] Banner is loaded {network: scripted, adUnit: banner, creative: promo}"));
    EXPECT_FALSE(stage.Logged("[info] initializing banner"));
}

TEST(AdController, WithInterstitialsOffTheCallbackRunsBeforeActivationAndTheNetworkStillLoads) {
    AdStage stage("answer interstitial-ready true\non initialize 0 initialization-completed\n"
                  "at 0.5 interstitial-load-failed 509 \"No fill\"\n",
                  "AdStageQuiet");
    stage.game.RunSeconds(1.0);
    const auto load = stage.HoldSwitch();
    std::vector<bool> allowedWhenCalled;
    // The flag is read inside the callback. The one-element list then proves two things: the
    // callback ran exactly once, and the scene was still held when it did.
    stage.ads().ShowInterstitial(Callback<void()>::FromFunction([&] { allowedWhenCalled.push_back(load->allowSceneActivation()); }));
    EXPECT_EQ(allowedWhenCalled, std::vector<bool>{false});
    EXPECT_TRUE(load->allowSceneActivation());
    // The network answers that an interstitial is ready, so it is the controller's own setting
    // that prevents the show.
    EXPECT_EQ(stage.Count("show-interstitial"), 0);
    // Loaded after start-up and again after the failure, though never shown.
    EXPECT_EQ(stage.Count("load-interstitial"), 2);
}

TEST(AdController, AFailedLoadAsksAgainAtOnceAndLetsTheWaitingSceneActivate) {
    AdStage stage("on initialize 0 initialization-completed\nat 1.5 interstitial-load-failed 0 \"\"\n");
    stage.game.RunSeconds(1.0);
    const auto load = stage.HoldSwitch();
    // The switch is held from 1.0 s and the failure comes at 1.5 s, within the one-second limit.
    // No show is requested here, so only the failed load can release the scene.
    ASSERT_TRUE(stage.game.RunUntil([&] { return load->allowSceneActivation(); }, 1.0));
    EXPECT_EQ(stage.Count("load-interstitial"), 2);
    // Code 0 and an empty description: the digit and one trailing space.
    EXPECT_TRUE(stage.Logged("[warning] Interstitial is failed to load 0 "));
}

TEST(AdController, AnInterstitialEndsWithTheEndedListThenTheNextLoadThenTheOneStoredCallback) {
    AdStage stage("answer interstitial-ready true\non initialize 0 initialization-completed\n"
                  "on show-interstitial 0.5 interstitial-closed\n");
    stage.game.RunSeconds(0.5);
    std::vector<std::size_t> endedAt;
    // The size of the call list serves as a clock: it is the index the next call will get. If six
    // calls were made before the close, this stores 6, the new load becomes call 6, and the stored
    // callback then sees a size of 7.
    const auto ended = Callback<void()>::FromFunction([&] { endedAt.push_back(stage.calls().size()); });
    stage.ads().InterstitialEnded.Subscribe(ended);
    int first = 0;
    std::vector<std::size_t> secondAt;
    stage.ads().ShowInterstitial(Callback<void()>::FromFunction([&] { ++first; }));
    // A second show while the first callback is stored replaces it.
    stage.ads().ShowInterstitial(Callback<void()>::FromFunction([&] { secondAt.push_back(stage.calls().size()); }));
    stage.game.RunSeconds(1.0);
    EXPECT_EQ(first, 0);
    // Two closes but one run: the first close uses up the stored callback and the second finds
    // none.
    ASSERT_EQ(secondAt.size(), 1u);
    ASSERT_EQ(endedAt.size(), 2u);  // both shows ended
    EXPECT_EQ(stage.calls()[endedAt[0]], "load-interstitial");
    EXPECT_EQ(secondAt[0], endedAt[0] + 1);
    EXPECT_TRUE(stage.Logged("[info] Interstitial is Closed"));
    // The callback refers to locals that are destroyed before the stage, so it must leave the list
    // while they still exist. The same Callback object is kept for this.
    stage.ads().InterstitialEnded.Unsubscribe(ended);
}

TEST(AdController, AnInterstitialThatFailsToShowEndsLikeACloseWithAWarning) {
    AdStage stage("answer interstitial-ready true\non show-interstitial 0.2 interstitial-show-failed 1023 \"Not loaded\"\n");
    stage.game.RunSeconds(0.2);
    int called = 0;
    stage.ads().ShowInterstitial(Callback<void()>::FromFunction([&] { ++called; }));
    // Held only after the show was requested, so the release can come from nothing but the failure
    // 0.2 s later.
    const auto load = stage.HoldSwitch();
    stage.game.RunSeconds(0.5);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(load->allowSceneActivation());
    // No initialization event is scripted, so the single load is the one that follows the failed
    // show.
    EXPECT_EQ(stage.Count("load-interstitial"), 1);
    EXPECT_TRUE(stage.Logged("[warning] Interstitial is failed to show 1023 Not loaded"));
}

TEST(AdController, EveryEventWritesItsLine) {
    AdStage stage(
        "at 0.1 interstitial-ready\nat 0.1 interstitial-shown\nat 0.1 interstitial-clicked\nat 0.1 interstitial-opened\n"
        "at 0.1 banner-load-failed 606 \"No fill\"\nat 0.1 banner-clicked\nat 0.1 banner-screen-presented promo\n"
        "at 0.1 banner-screen-dismissed\nat 0.1 banner-left-application promo\nat 0.1 rewarded-opened\n"
        "at 0.1 rewarded-clicked\nat 0.1 rewarded-closed\nat 0.1 rewarded-started\nat 0.1 rewarded-ended\n"
        "at 0.1 rewarded-availability-changed true\n");
    stage.game.RunSeconds(0.3);
    const std::string info = "{network: scripted, adUnit: banner, creative: promo}";
    // Two of the banner lines end in a space, which the lookup requires. The rewarded-ended and
    // availability events are fired too, but no line is checked for them.
    for (const std::string& line : std::vector<std::string>{
             "[info] Interstitial is ready", "[info] Interstitial is shown", "[info] Interstitial is being clicked",
          "[info] interstitial opened", "[warning] Banner is failed to load 606 No fill", "[info] Banner is being clicked ",
          "[info] banner screen presented " + info, "[info] banner screen dismissed ", "[info] banner left app " + info,
          "[info] Rewarded opened", "[info] Rewarded clicked", "[info] Rewarded closed", "[info] Rewarded start"})
        EXPECT_TRUE(stage.Logged(line)) << line;
    // A failed banner load asks for nothing more.
    EXPECT_EQ(stage.Count("load-banner 320x50 top none"), 1);
}

TEST(AdController, ARewardRunsTheCallbackOnceAndACloseBeforeItLeavesTheRequestArmed) {
    AdStage stage("answer rewarded-available true\non show-rewarded-video 0.2 rewarded-closed\n"
                  "on show-rewarded-video 0.5 rewarded-rewarded\non show-rewarded-video 0.6 rewarded-rewarded\n");
    stage.game.RunSeconds(0.1);
    int rewarded = 0;
    stage.ads().ShowRewarded(Callback<void()>::FromFunction([&] { ++rewarded; }));
    // Stops between the close at 0.2 s and the first reward at 0.5 s, where the request must still
    // be armed. The next stretch covers both rewards, and the second finds nothing to run.
    stage.game.RunSeconds(0.3);
    EXPECT_EQ(rewarded, 0);
    EXPECT_TRUE(stage.ads().rewardedArmed());
    stage.game.RunSeconds(0.5);
    EXPECT_EQ(rewarded, 1);
    EXPECT_FALSE(stage.ads().rewardedArmed());
}

TEST(AdController, ARewardedVideoThatFailsToShowDropsItsCallback) {
    AdStage stage("answer rewarded-available true\non show-rewarded-video 0.2 rewarded-show-failed 1024 x\n"
                  "at 1.0 rewarded-rewarded\n");
    stage.game.RunSeconds(0.1);
    int rewarded = 0;
    stage.ads().ShowRewarded(Callback<void()>::FromFunction([&] { ++rewarded; }));
    // Runs past the reward at 1.0 s, well after the failed show at about 0.3 s, to prove that the
    // callback was dropped and not merely delayed.
    stage.game.RunSeconds(1.5);
    EXPECT_EQ(rewarded, 0);
    EXPECT_TRUE(stage.Logged("[warning] Rewarded failed"));
}

TEST(AdController, NoRewardedVideoAvailableIgnoresTheRequestSilently) {
    AdStage stage("");
    stage.game.RunSeconds(0.1);
    // A copy of the log so far; comparing it later shows that the ignored request wrote nothing.
    const std::string before = stage.game.out();
    stage.ads().ShowRewarded(Callback<void()>::FromFunction([] { FAIL() << "no video, no reward"; }));
    stage.game.RunSeconds(0.2);
    EXPECT_EQ(stage.Count("show-rewarded-video"), 0);
    EXPECT_EQ(stage.game.out(), before);
}

TEST(AdController, ForwardsPauseDestroysTheBannerWithItsSceneAndAnswersAdBreakRequests) {
    AdStage stage("answer interstitial-ready true\n");
    stage.game.RunSeconds(0.1);
    Kelvaro::Ads::AdsEvents::SendShowInterstitial();
    EXPECT_EQ(stage.Count("show-interstitial"), 1);
    stage.game.engine().BroadcastPause(true);
    stage.game.engine().BroadcastPause(false);
    EXPECT_EQ(stage.Count("application-pause true"), 1);
    EXPECT_EQ(stage.Count("application-pause false"), 1);
    stage.game.engine().LoadScene("AdStageQuiet");
    // The frames let the new scene replace the old one, whose controller must be gone before its
    // banner is counted as destroyed and the next request is sent.
    stage.game.RunFrames(2);
    EXPECT_EQ(stage.Count("destroy-banner"), 1);
    // The old controller has gone; the new one has interstitials off.
    Kelvaro::Ads::AdsEvents::SendShowInterstitial();
    // An old controller still listening would raise this to 2, since the network keeps answering
    // that an interstitial is ready.
    EXPECT_EQ(stage.Count("show-interstitial"), 1);
}

}  // namespace
