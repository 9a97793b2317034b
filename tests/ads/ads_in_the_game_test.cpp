// Ads in the real scenes: switches that go through whatever the network does, the offer
// car's and the paint's rewarded unlocks, and the garage's banner.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/house_network.h"
#include "platform/ads/scripted_network.h"
#include "platform/ui/ui.h"
#include "support/test_support.h"

namespace {

const std::filesystem::path kQuickHouse = test::FixturesDir() / "ads" / "house" / "settings.json";

// Works only in games started with the scripted network; the reference cast throws on the house
// network.
long Calls(test::HeadlessGame& game, const std::string& call) {
    const auto& calls =
        dynamic_cast<platform::ads::ScriptedNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client()).calls();
    return std::count(calls.begin(), calls.end(), call);
}

bool Logged(const test::HeadlessGame& game, const std::string& line) { return game.out().find(line + "\n") != std::string::npos; }

TEST(AdsInTheGame, ASwitchGoesThroughWithInterstitialsOffOnAndFailing) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* script;
        long shows;
        const char* line;  // logged by the end
    };
    // The garage case answers "ready" and still expects no show, because interstitials are off
    // there. In the "loads fail" case each failure triggers another load, which fails 0.3 s later
    // in turn, so the switch has to go through amid endless retries.
    const Case cases[] = {
        {"off in the garage", "Garage", "City", "answer interstitial-ready true\n", 0, ""},
        // The interstitial plays over the switch: the garage is up long before it closes.
        {"on in the city", "City", "Garage", "answer interstitial-ready true\non show-interstitial 5 interstitial-closed\n", 1,
         "[info] Interstitial is Closed"},
        {"loads fail", "City", "Garage",
         "on initialize 0 initialization-completed\non load-interstitial 0.3 interstitial-load-failed 509 \"No fill\"\n", 0,
         "[warning] Interstitial is failed to load 509 No fill"},
        {"shows fail", "City", "Garage",
         "answer interstitial-ready true\non show-interstitial 0 interstitial-show-failed 520 \"Connection failed\"\n", 1,
         "[warning] Interstitial is failed to show 520 Connection failed"},
    };
    for (const Case& c : cases) {
        const std::string load = std::string(c.from) == "Garage" ? "LoadLevels" : "LoadGarage";
        // The switch starts at 1.0 s through the scene's own loader. LoadLevels takes its
        // destination from the CurrentScene preference, hence City is set there.
        test::HeadlessGame game({.scene = c.from,
                                 .setPrefs = {"CurrentScene=text:City", "countlounch=int:1"},
                                 .input = "1.0 call /Loader SceneLoader " + load + "\n",
                                 .adNetwork = "scripted",
                                 .adScript = c.script});
        // Two seconds after the call the new scene must be up, although the scripted interstitial
        // takes 5 s to close. The further 4 s give that close time to arrive and be logged.
        game.RunSeconds(3.0);
        EXPECT_EQ(game.sceneName(), c.to) << c.name;
        EXPECT_EQ(Calls(game, "show-interstitial"), c.shows) << c.name;
        game.RunSeconds(4.0);
        // An empty line means nothing is expected in the log; looking it up would match any
        // newline.
        if (*c.line) {
            EXPECT_TRUE(Logged(game, c.line)) << c.name << "\n" << game.out();
        }
    }
}

struct Garage {
    test::HeadlessGame game;
    // CarIndex 4 selects the offer car. The preferences set here say nothing about ownership, so a
    // restart on the same file can learn of it only from what the first game saved.
    explicit Garage(const std::string& input, std::filesystem::path prefs = {})
        : game({.scene = "Garage",
                .setPrefs = {"CarIndex=int:4", "countlounch=int:1"},
                .input = input,
                .adNetwork = "house",
                .adSettings = kQuickHouse,
                .prefsFile = std::move(prefs)}) {}
    platform::GameObject* Object(const std::string& path) { return game.Object(path); }
    std::string Key(const std::string& path) { return game.Get<Kelvaro::Ads::RewardedConstraint>(path)->key(); }
    // The lock is shown and hidden by its group's opacity, so the object's active flag would not
    // tell.
    bool LockShown() { return game.Get<platform::CanvasGroup>("/Canvas/Lock")->alpha > 0.5f; }
    platform::ads::HouseNetwork& network() {
        return dynamic_cast<platform::ads::HouseNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client());
    }
};

constexpr const char* kWatch = "/Canvas/Lock/WatchVideoButton";
constexpr const char* kPaintCover = "/Canvas/PaintPicker/Color9/VideoLock";

TEST(AdsInTheGame, TheOfferCarsVideoWatchedToTheEndOwnsTheCarForGood) {
    test::TempDir keep;
    const auto prefs = keep / "prefs.db";
    {
        // The close click comes 15.8 s after the video was opened, late enough to earn the reward;
        // the early-closing test clicks after 6 s and earns none.
        Garage garage(std::string("2.0 click ") + kWatch + "\n17.8 click /AdOverlay/Rewarded/Close\n", prefs);
        garage.game.RunSeconds(1.5);
        ASSERT_TRUE(garage.Object(kWatch)->activeSelf()) << "the offer car, not owned, offers its video";
        EXPECT_TRUE(garage.LockShown());
        const std::string key = garage.Key(kWatch);
        garage.game.RunSeconds(17.0);
        // The unlock is stored twice: as ownership of car 4 and under the constraint's own key.
        // Both are checked, as the lock and the video button could otherwise disagree later.
        EXPECT_EQ(garage.game.prefs().GetInt("BoughtCar4", 0), 1);
        EXPECT_EQ(garage.game.prefs().GetInt(key, 0), 1);
        EXPECT_FALSE(garage.LockShown());
        EXPECT_FALSE(garage.Object(kWatch)->activeSelf());
        EXPECT_TRUE(garage.Object("/Canvas/Windows/PlayButton")->activeSelf());
    }
    // The first game ended with its block, so the two never have the preferences file open
    // together.
    Garage restarted("", prefs);
    restarted.game.RunSeconds(1.0);
    EXPECT_FALSE(restarted.LockShown());
    EXPECT_FALSE(restarted.Object(kWatch)->activeSelf());
}

TEST(AdsInTheGame, ClosingTheVideoEarlyUnlocksNothing) {
    // Both first clicks are due at 2.0 s. The video button is listed first and takes the screen,
    // so the paint's request arrives while a video is already up.
    Garage garage(std::string("2.0 click ") + kWatch + "\n8.0 click /AdOverlay/Rewarded/Close\n2.0 click " + kPaintCover +
                  "\n");
    garage.game.RunSeconds(20.0);
    EXPECT_EQ(garage.game.prefs().GetInt("BoughtCar4", 0), 0);
    // The key must be absent, not just zero: an abandoned video writes nothing.
    EXPECT_FALSE(garage.game.prefs().HasKey(garage.Key(kWatch)));
    EXPECT_TRUE(garage.LockShown());
    EXPECT_TRUE(garage.Object(kWatch)->activeSelf());
    // The paint's click found the screen taken by the first video: nothing unlocked either.
    EXPECT_TRUE(garage.Object(kPaintCover)->activeSelf());
}

TEST(AdsInTheGame, ThePaintOnAVideoStaysUnlockedAfterARestart) {
    test::TempDir keep;
    const auto prefs = keep / "prefs.db";
    {
        Garage garage(std::string("2.0 click ") + kPaintCover + "\n17.8 click /AdOverlay/Rewarded/Close\n", prefs);
        garage.game.RunSeconds(1.5);
        ASSERT_TRUE(garage.Object(kPaintCover)->activeSelf());
        garage.game.RunSeconds(17.0);
        EXPECT_FALSE(garage.Object(kPaintCover)->activeSelf());
    }
    Garage restarted("", prefs);
    // Three frames are enough because the paint's saved unlock is applied at start-up, with no ad
    // involved.
    restarted.game.RunFrames(3);
    EXPECT_FALSE(restarted.Object(kPaintCover)->activeSelf());
}

TEST(AdsInTheGame, TheGaragesBannerShowsUntilAFullScreenWindowOpens) {
    Garage garage("3.0 click /Canvas/Windows/SettingsButton\n4.0 click /Canvas/Windows/SettingsWindow/Panel/Close\n");
    garage.game.RunSeconds(2.5);
    EXPECT_TRUE(garage.network().bannerVisible());
    // The banner lives in the engine's overlay, not in the garage scene, so it is looked up there.
    EXPECT_TRUE(garage.game.engine().overlay().FindByPath("/AdOverlay/Banner")->activeInHierarchy());
    garage.game.RunSeconds(1.0);
    // Read at 3.5 s, between the click that opens the window at 3.0 s and the one that closes it
    // at 4.0 s.
    EXPECT_FALSE(garage.network().bannerVisible());
    // Closing the window does not bring it back; the next scene's own banner would.
    garage.game.RunSeconds(1.5);
    EXPECT_FALSE(garage.network().bannerVisible());
    EXPECT_EQ(garage.game.out().find("[info] hiding banner"), std::string::npos) << "the window hides it quietly";

    // A window opened while the banner is still loading keeps it from coming up over the window.
    Garage early("0.2 click /Canvas/Windows/SettingsButton\n");
    early.game.RunSeconds(3.0);
    EXPECT_TRUE(early.game.Object("/Canvas/Windows/SettingsWindow")->activeInHierarchy());
    // Proves that the banner did finish loading; without this, the next check would also pass if
    // no banner had ever arrived.
    EXPECT_NE(early.game.out().find("[info] Banner is loaded"), std::string::npos) << early.game.out();
    EXPECT_FALSE(early.network().bannerVisible());
}

}  // namespace
