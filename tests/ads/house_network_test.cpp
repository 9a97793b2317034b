// The house network in a running game: what a player sees and can do while its ads are on
// screen, its frequency cap, its determinism, and ads turned off by bad settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ads/ad_initializator.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/house_network.h"
#include "platform/audio/audio_device.h"
#include "platform/input/input.h"
#include "scenes/scene_transition.h"
#include "support/test_support.h"

namespace {

using Kelvaro::Callback;
using platform::ads::HouseNetwork;

// Plays the house ad network inside a headless game and checks it from the player's side. Ads are
// requested through AdInitializator, closed through HouseNetwork or the overlay's own buttons, and
// judged by the overlay objects, input capture, sound muting and the game's log. HouseStage
// gathers these lookups and makes them afresh on each call. A test first runs the game long enough
// for an ad to load, then asks for it, then steps time and looks again. The determinism test
// builds its games directly, since it compares only their logs.
struct HouseStage {
    test::HeadlessGame game;

    // Only the settings path varies. Creatives are picked up beside that file, which is how the
    // bad-settings test feeds in its own.
    explicit HouseStage(std::filesystem::path settings = test::FixturesDir() / "ads" / "house" / "settings.json")
        : game({.assets = test::FixturesDir() / "ads", .scene = "AdStage", .adNetwork = "house", .adSettings = settings}) {}

    Kelvaro::Ads::AdInitializator& ads() { return *game.Get<Kelvaro::Ads::AdInitializator>("/SceneTransition"); }
    // The cast is to a reference, so a client of another type throws std::bad_cast instead of
    // yielding null.
    HouseNetwork& network() { return dynamic_cast<HouseNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client()); }
    platform::GameObject* Overlay(const std::string& path) { return game.engine().overlay().FindByPath(path); }
    // Overlay's result is dereferenced unchecked, so call this only while the interstitial's
    // objects exist.
    std::string CloseLabel() { return Overlay("/AdOverlay/Interstitial/Close/Label")->GetComponent<platform::Text>()->text; }
    bool Captured() { return game.engine().subsystem<platform::Input>()->captured(); }
    bool Muted() { return game.engine().subsystem<platform::audio::AudioDevice>()->muted(); }
};

TEST(HouseNetwork, AnInterstitialTakesTheScreenClosesOnlyAfterItsCountdownAndIsCappedAfterwards) {
    HouseStage stage;
    stage.game.RunSeconds(1.0);
    ASSERT_TRUE(stage.network().IsInterstitialReady());
    stage.ads().ShowInterstitial({});
    stage.game.RunFrames(1);
    EXPECT_EQ(stage.network().screen(), HouseNetwork::Screen::Interstitial);
    EXPECT_TRUE(stage.Overlay("/AdOverlay/Interstitial")->activeInHierarchy());
    EXPECT_TRUE(stage.Captured());
    EXPECT_TRUE(stage.Muted());
    EXPECT_EQ(stage.CloseLabel(), "5");
    // The label rounds the remaining time up: 5 s less these 2 s leaves about 3, shown as "3".
    stage.game.RunSeconds(2.0);
    EXPECT_EQ(stage.CloseLabel(), "3");
    stage.network().PressClose();  // not yet
    // 2.0 + 3.1 = 5.1 s passes the 5 s countdown. The screen must still be up, so the early press
    // was dropped, not kept for later.
    stage.game.RunSeconds(3.1);
    EXPECT_EQ(stage.network().screen(), HouseNetwork::Screen::Interstitial);
    EXPECT_EQ(stage.CloseLabel(), "X");
    stage.network().PressClose();
    stage.game.RunFrames(1);
    EXPECT_EQ(stage.network().screen(), HouseNetwork::Screen::None);
    EXPECT_FALSE(stage.Captured());
    EXPECT_FALSE(stage.Muted());
    EXPECT_NE(stage.game.out().find("[info] Interstitial is Closed\n"), std::string::npos);
    // The next one loads at once but waits out the cap: a minute from the close.
    stage.game.RunSeconds(58.0);
    EXPECT_FALSE(stage.network().IsInterstitialReady());
    // 58.0 + 2.5 = 60.5 s, so the two checks bracket the 60 s cap from either side.
    stage.game.RunSeconds(2.5);
    EXPECT_TRUE(stage.network().IsInterstitialReady());
}

TEST(HouseNetwork, PausingStopsTheCountdown) {
    HouseStage stage;
    stage.game.RunSeconds(1.0);
    stage.ads().ShowInterstitial({});
    stage.game.RunSeconds(1.0);
    stage.game.engine().BroadcastPause(true);
    // Frames go on running during the pause. Ten seconds is twice the countdown, so if paused time
    // counted the label would already be "X" and not "4" (5 - 1).
    stage.game.RunSeconds(10.0);
    EXPECT_EQ(stage.CloseLabel(), "4");
    stage.game.engine().BroadcastPause(false);
    stage.game.RunSeconds(4.5);
    EXPECT_EQ(stage.CloseLabel(), "X");
}

TEST(HouseNetwork, ARewardedVideoPaysOnlyWhenItsShowcaseEnds) {
    HouseStage stage;
    stage.game.RunSeconds(1.5);
    // Both showings below share this counter, so it must read 0 after the abandoned video and 1
    // after the finished one.
    int rewards = 0;
    const auto reward = Callback<void()>::FromFunction([&] { ++rewards; });
    ASSERT_TRUE(stage.network().IsRewardedVideoAvailable());
    stage.ads().ShowRewarded(reward);
    stage.game.RunSeconds(14.0);
    const auto* fill = stage.Overlay("/AdOverlay/Rewarded/Card/Progress/Fill")->GetComponent<platform::Image>();
    // The showcase lasts 15 s, and the tolerance of 0.01 allows 0.15 s of it.
    EXPECT_NEAR(fill->fill, 14.0 / 15.0, 0.01);
    stage.network().PressClose();  // a second early: the player is asked first, the video plays on
    EXPECT_TRUE(stage.Overlay("/AdOverlay/Rewarded/Leave")->activeSelf());
    EXPECT_TRUE(stage.Captured());
    stage.Overlay("/AdOverlay/Rewarded/Leave/CloseAnyway")->GetComponent<platform::Button>()->Press();  // and gives it up
    // 14.0 + 1.5 = 15.5 s runs past the showcase's end, so a reward still pending after the player
    // left would show up here.
    stage.game.RunSeconds(1.5);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(stage.Captured());
    // The next video has loaded by itself; the player asks to close, keeps watching, and is paid.
    ASSERT_TRUE(stage.network().IsRewardedVideoAvailable());
    stage.ads().ShowRewarded(reward);
    stage.game.RunSeconds(5.0);
    stage.network().PressClose();
    stage.Overlay("/AdOverlay/Rewarded/Leave/KeepWatching")->GetComponent<platform::Button>()->Press();
    EXPECT_FALSE(stage.Overlay("/AdOverlay/Rewarded/Leave")->activeSelf());
    // 5.0 + 10.2 = 15.2 s reaches the end only if the video carried on from where it was; a
    // restart would leave the reward unpaid.
    stage.game.RunSeconds(10.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(stage.network().screen(), HouseNetwork::Screen::Rewarded);  // the player closes it
    stage.network().PressClose();
    stage.game.RunFrames(1);
    // The reward came at the end of the showcase, and closing must not pay it again.
    EXPECT_EQ(rewards, 1);
    EXPECT_NE(stage.game.out().find("[info] Rewarded closed\n"), std::string::npos);
}

TEST(HouseNetwork, TheSameSeedServesTheSameAdsAtTheSameFrames) {
    // Each call builds a new game and returns its whole log, so the comparison covers the order
    // and text of all that was logged.
    const auto run = [] {
        test::HeadlessGame game({.scene = "Garage", .setPrefs = {"countlounch=int:1"}, .adNetwork = "house"});
        game.RunSeconds(20.0);
        return game.out();
    };
    const std::string first = run();
    // Without this, two logs with no ads in them would also compare equal.
    EXPECT_NE(first.find("Banner is loaded"), std::string::npos);
    EXPECT_EQ(first, run());
}

TEST(HouseNetwork, BadSettingsTurnAdsOffWithOneWarningAndEveryRequestFindsNothing) {
    test::TempDir dir;
    // A valid fragment spliced into the cases, so that each has a single thing wrong. Equal bounds
    // fix the load time at 0.5 s, well inside the 3 s each case runs.
    const std::string house = R"("house": {"loadLatencyMin": 0.5, "loadLatencyMax": 0.5})";
    const std::string creatives = test::ReadFile(test::AssetsDir() / "ads" / "creatives.json");
    struct Case {
        std::string settings;
        std::string creatives;
        std::string warning;
    };
    // The first key has nine characters but in upper case, the second is one character short; the
    // later cases carry a well-formed key so that the check reaches the fault they are about.
    const Case cases[] = {
        {R"({"AdAppKey": "ABCDEF123", )" + house + "}", creatives, "the ad app key"},
        {R"({"AdAppKey": "0123456a", )" + house + "}", creatives, "the ad app key"},
        {R"({"AdAppKey": "0123456ab", "house": {"interstitialFill": 2}})", creatives, "/house/interstitialFill"},
        {R"({"AdAppKey": "0123456ab", )" + house + "}", R"({"interstitials": [], "rewarded": [], "banners": []})",
         "/interstitials: expected a list"},
        {R"({"AdAppKey": "0123456ab", )" + house + "}", "{not json", "is not a JSON object"},
        {"[1, 2]", creatives, "is not a JSON object"},
    };
    for (const Case& c : cases) {
        // Both files are rewritten for each case and must be in place before the stage is built.
        test::WriteFile(dir / "settings.json", c.settings);
        test::WriteFile(dir / "creatives.json", c.creatives);
        HouseStage stage(dir / "settings.json");
        stage.game.RunSeconds(3.0);
        const std::string out = stage.game.out();
        EXPECT_NE(out.find("[warning] Ads are off: "), std::string::npos) << c.settings;
        EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        EXPECT_EQ(out.find("ABCDEF123"), std::string::npos) << "the key is never logged";
        EXPECT_EQ(out.find("SDK initialized"), std::string::npos);
        EXPECT_FALSE(stage.network().IsInterstitialReady());
        EXPECT_FALSE(stage.network().IsRewardedVideoAvailable());
        // A switch still goes through.
        auto* transition = stage.game.Get<Kelvaro::Scenes::SceneTransition>("/SceneTransition");
        transition->_loadingSceneOperation = stage.game.engine().LoadSceneAsync("AdStageQuiet");
        // Holding activation back keeps the scene from switching by itself, so arriving in it
        // shows that the ad request, finding nothing to show, let the switch go.
        transition->_loadingSceneOperation->SetAllowSceneActivation(false);
        stage.ads().ShowInterstitial({});
        stage.game.RunFrames(2);
        EXPECT_EQ(stage.game.sceneName(), "AdStageQuiet");
    }
}

TEST(HouseNetwork, TheEnvironmentsKeyOverridesTheFileAndIsNeverLogged) {
    // The nine characters have the right length but are not hexadecimal. The variable has to be
    // set before the stage is built, and is cleared straight after so that later tests in this
    // process do not inherit it.
    setenv("KELVARO_AD_APP_KEY", "nothex!!!", 1);
    HouseStage stage;
    unsetenv("KELVARO_AD_APP_KEY");
    stage.game.RunSeconds(2.0);
    // The stage uses its default settings file, whose key other tests run ads with, so this
    // refusal can only come from the variable.
    EXPECT_NE(stage.game.out().find("[warning] Ads are off: the ad app key (KELVARO_AD_APP_KEY)"), std::string::npos);
    // Searching for just part of the key also catches a shortened form of it in the log.
    EXPECT_EQ(stage.game.out().find("nothex"), std::string::npos);
    EXPECT_FALSE(stage.network().IsInterstitialReady());
}

}  // namespace
