// Timed ad breaks on the real-time clock, and the in-level ad-break pop-up in game time.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads.h"
#include "core/events.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/scripted_network.h"
#include "platform/ui/ui.h"
#include "support/test_support.h"

namespace {

// A scene with the ad controller (interstitials on, always one ready) and an ad break.
std::string AdBreakScene(int interval, int warn) {
    // The pop-up and its text are one object that starts inactive, so the first change a timeline
    // can see is the ad break switching it on. Both numbers are spliced in as bare JSON, which
    // lets a negative warning through unchanged.
    return R"({"objects": [
 {"name": "SceneTransition", "components": [
   {"type": "Kelvaro::Scenes::SceneTransition"},
   {"type": "Kelvaro::Ads::AdInitializator", "_showBanner": false, "_showInterstitial": true}]},
 {"name": "AdBreak", "components": [{"type": "Kelvaro::Ads::AdBreak", "_ad": "/SceneTransition",
   "_showAdvertisement": [{"target": "/Breaks", "component": "AudioSource", "operation": "Play"}],
   "_secondsInterval": )" + std::to_string(interval) + R"(, "_adWarnInterval": )" + std::to_string(warn) + R"(,
   "_adCountdownText": "/AdBreak/Popup", "_adCountdownTemplate": "AD IN {0}", "_countdownPopup": "/AdBreak/Popup"}],
  "children": [{"name": "Popup", "active": false, "components": [{"type": "Text", "text": ""}]}]},
 {"name": "Breaks", "components": [{"type": "AudioSource"}]}
]})";
}

// What a player sees, second by second: when the pop-up shows or hides, what it says, and
// when an interstitial is asked for; times in real seconds since the ad break's first frame.
struct Timeline {
    std::vector<std::pair<double, std::string>> events;

    // The 0.05 s tolerance is three frames at 60 a second: room for a wait that ends a frame late,
    // yet too tight to mix up two countdown seconds.
    bool Has(double time, const std::string& what) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& e) { return e.second == what && std::abs(e.first - time) < 0.05; });
    }
    std::size_t Count(const std::string& what) const {
        return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.second == what; });
    }
};

struct BreakStage {
    test::TempDir dir;
    std::unique_ptr<test::HeadlessGame> game;

    // The scene files must be on disk before the game is built over the directory. No start scene
    // is named, so the tests rely on Breaks standing first in the build list.
    BreakStage(int interval, int warn, const std::string& input = {}) {
        test::WriteFile(dir / "scenes" / "build.json", R"({"scenes": ["Breaks", "Empty"]})");
        test::WriteFile(dir / "scenes" / "Breaks.json", AdBreakScene(interval, warn));
        test::WriteFile(dir / "scenes" / "Empty.json", R"({"objects": []})");
        game = std::make_unique<test::HeadlessGame>(test::GameSetup{.assets = dir.path(), .input = input,
                                                                    .adNetwork = "scripted",
                                                                    .adScript = "answer interstitial-ready true\n"});
    }
    // The reference cast throws if the game runs on a network other than the scripted one.
    const std::vector<std::string>& calls() {
        return dynamic_cast<platform::ads::ScriptedNetwork&>(game->engine().subsystem<platform::ads::AdService>()->client())
            .calls();
    }
    // Steps one frame at a time and compares the pop-up and the request count with the previous
    // frame, so a change made and undone inside one frame leaves no event. The baseline (hidden,
    // no text, no requests) starts afresh at each call.
    Timeline Play(double seconds) {
        Timeline timeline;
        const double start = 1.0 / 60.0;  // the first frame
        bool shown = false;
        std::string text;
        std::size_t requests = 0;
        for (long frame = 0; frame < static_cast<long>(seconds * 60.0); ++frame) {
            game->RunFrames(1);
            const double now = game->engine().time().realtimeSinceStartup() - start;
            platform::GameObject* popup = game->Object("/AdBreak/Popup");
            if (!popup) break;
            if (popup->activeSelf() != shown) timeline.events.emplace_back(now, (shown = popup->activeSelf()) ? "show" : "hide");
            const std::string& label = popup->GetComponent<platform::Text>()->text;
            // Hiding does not clear the remembered label: a second warning opening with the text
            // the first one ended on would add no text event.
            if (shown && label != text) timeline.events.emplace_back(now, text = label);
            const auto n = std::count(calls().begin(), calls().end(), "show-interstitial");
            if (static_cast<std::size_t>(n) != requests) {
                requests = static_cast<std::size_t>(n);
                timeline.events.emplace_back(now, "request");
            }
        }
        return timeline;
    }
};

TEST(AdBreak, WarnsFiveSecondsAheadAndAsksForAnInterstitialEverySixtyOneRealSeconds) {
    // Game time frozen from the start: the ad break keeps the wall's rhythm.
    BreakStage stage(60, 5, "0 timescale 0\n");
    // The warning starts at 60 - 5 = 55 s, its six labels from 5 to 0 last a second each, and the
    // break comes at 61 s. The next round counts from there: 61 + 55 = 116 and 61 + 61 = 122, so
    // 125 s holds two breaks.
    const Timeline t = stage.Play(125.0);
    EXPECT_TRUE(t.Has(55.0, "show")) << t.events.front().first;
    EXPECT_TRUE(t.Has(55.0, "AD IN 5"));
    for (int n = 4; n >= 0; --n) EXPECT_TRUE(t.Has(60.0 - n, "AD IN " + std::to_string(n))) << n;
    EXPECT_TRUE(t.Has(61.0, "hide"));
    EXPECT_TRUE(t.Has(61.0, "request"));
    EXPECT_TRUE(t.Has(116.0, "show"));
    EXPECT_TRUE(t.Has(122.0, "request"));
    EXPECT_EQ(t.Count("request"), 2u);
    EXPECT_EQ(stage.game->engine().time().timeScale(), 0.0f);
}

TEST(AdBreak, EdgeWarnings) {
    struct Case {
        int interval, warn;
        std::vector<std::pair<double, std::string>> expected;
    };
    const Case cases[] = {
        // No warning to speak of: 0 shows for a second, then the break.
        {10, 0, {{10.0, "show"}, {10.0, "AD IN 0"}, {11.0, "hide"}, {11.0, "request"}}},
        // A warning as long as the rhythm starts on the first frame.
        {6, 6, {{0.0, "show"}, {0.0, "AD IN 6"}, {7.0, "request"}}},
        // A negative warning: shown and hidden within one frame, the break when the wait ends.
        {10, -2, {{12.0, "request"}}},
    };
    for (const Case& c : cases) {
        BreakStage stage(c.interval, c.warn);
        // Plays 13.5, 9.5 and 13.5 s: past the first break at 11, 7 and 12 s, short of the second.
        // The wait before a warning is the interval minus the warning, so -2 makes it 10 + 2 = 12
        // s.
        const Timeline t = stage.Play(c.interval + 3.5);
        for (const auto& [time, what] : c.expected) EXPECT_TRUE(t.Has(time, what)) << c.warn << " " << what << " at " << time;
        if (c.warn < 0) {
            EXPECT_EQ(t.Count("show"), 0u);
        }
    }
}

TEST(AdBreak, DoesNothingOnceItsSceneIsLeftOrItsObjectIsOff) {
    {
        // With 6 and 2 the warning is due at 4 s and the break at 7 s, so 2 s stops inside the
        // wait and the next 10 s run past both.
        BreakStage stage(6, 2);
        stage.Play(2.0);
        stage.game->engine().LoadScene("Empty");
        stage.game->RunSeconds(10.0);
        EXPECT_EQ(std::count(stage.calls().begin(), stage.calls().end(), "show-interstitial"), 0);
    }
    {
        BreakStage stage(6, 2);
        stage.Play(2.0);
        stage.game->Object("/AdBreak")->SetActive(false);
        stage.game->RunSeconds(10.0);
        // activeSelf is the pop-up's own flag, untouched by switching off its parent, so this
        // shows the countdown did not turn it on.
        EXPECT_FALSE(stage.game->Object("/AdBreak/Popup")->activeSelf());
        EXPECT_EQ(std::count(stage.calls().begin(), stage.calls().end(), "show-interstitial"), 0);
    }
}

// The in-level pop-up: a fixture with the controller and the pop-up.
struct PopUpStage {
    test::TempDir dir;
    std::unique_ptr<test::HeadlessGame> game;

    PopUpStage() {
        test::WriteFile(dir / "scenes" / "build.json", R"({"scenes": ["PopUp"]})");
        test::WriteFile(dir / "scenes" / "PopUp.json", R"({"objects": [
 {"name": "SceneTransition", "components": [
   {"type": "Kelvaro::Scenes::SceneTransition"},
   {"type": "Kelvaro::Ads::AdInitializator", "_showBanner": false, "_showInterstitial": true}]},
 {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
   {"name": "AdBrake", "components": [{"type": "Kelvaro::Game::AdBreakPopUp", "_countdown": "/Canvas/AdBrake/Number", "_circle": "/Canvas/AdBrake/Circle"}],
    "children": [
     {"name": "Circle", "components": [{"type": "Image", "sprite": "shape:circle", "fillMethod": "Radial"}]},
     {"name": "Number", "components": [{"type": "Text", "text": ""}]}]}]}
]})");
        game = std::make_unique<test::HeadlessGame>(
            test::GameSetup{.assets = dir.path(), .adNetwork = "scripted", .adScript = "answer interstitial-ready true\n"});
        // Lets the pop-up get through the first frame, on which it hides itself, so that a test's
        // show event starts from the hidden state.
        game->RunFrames(2);
    }
    platform::GameObject& popup() { return *game->Object("/Canvas/AdBrake"); }
    std::string number() { return game->Get<platform::Text>("/Canvas/AdBrake/Number")->text; }
    float fill() { return game->Get<platform::Image>("/Canvas/AdBrake/Circle")->fill; }
    long requests() {
        const auto& calls =
            dynamic_cast<platform::ads::ScriptedNetwork&>(game->engine().subsystem<platform::ads::AdService>()->client()).calls();
        return std::count(calls.begin(), calls.end(), "show-interstitial");
    }
};

TEST(AdBreakPopUp, CountsThreeTwoOneWithADrainingCircleThenAsksForAnInterstitialAndHides) {
    PopUpStage stage;
    EXPECT_FALSE(stage.popup().activeSelf());  // hides itself on its first frame
    // The event acts at once: the pop-up is up and reads 3 before another frame runs.
    Kelvaro::Game::GameUIEvents::SendShowAdBrake();
    EXPECT_TRUE(stage.popup().activeSelf());
    EXPECT_EQ(stage.number(), "3");
    stage.game->RunSeconds(0.5);
    EXPECT_NEAR(stage.fill(), 0.5f, 0.05f);
    // Checks fall about 0.1 s past each full second (1.1, 2.1 and 3.1 s), so a frame more or less
    // does not change the number read.
    stage.game->RunSeconds(0.6);
    EXPECT_EQ(stage.number(), "2");
    stage.game->RunSeconds(1.0);
    EXPECT_EQ(stage.number(), "1");
    EXPECT_EQ(stage.requests(), 0);
    stage.game->RunSeconds(1.0);
    EXPECT_EQ(stage.requests(), 1);  // the controller answers the request channel
    EXPECT_FALSE(stage.popup().activeSelf());
}

TEST(AdBreakPopUp, StopsWithGameTimeAndHidesWithoutARequest) {
    PopUpStage stage;
    Kelvaro::Game::GameUIEvents::SendShowAdBrake();
    stage.game->RunSeconds(0.5);
    stage.game->engine().time().SetTimeScale(0.0f);
    // Five seconds would outlast the whole three-second count if it ran on real time.
    stage.game->RunSeconds(5.0);
    EXPECT_EQ(stage.number(), "3");
    EXPECT_NEAR(stage.fill(), 0.5f, 0.05f);
    // Time must run again before the hide is judged: 2.5 s of the count were left, so a countdown
    // still alive would send its request within the next 4 s.
    stage.game->engine().time().SetTimeScale(1.0f);
    Kelvaro::Game::GameUIEvents::SendHideAdBrake();
    stage.game->RunSeconds(4.0);
    EXPECT_FALSE(stage.popup().activeSelf());
    EXPECT_EQ(stage.requests(), 0);
}

}  // namespace
