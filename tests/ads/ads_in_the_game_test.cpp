// Ads in the real scenes: switches that go through whatever the network does, the offer
// car's and the paint's rewarded unlocks, and the garage's banner.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads.h"
#include "core/events.h"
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
// A rewarded unlock asks first; a tenth of a second later the player answers WATCH.
const std::string kAnswerWatch = "click /Canvas/RewardedOffer/Panel/WatchButton\n";

TEST(AdsInTheGame, TheOfferCarsVideoWatchedToTheEndOwnsTheCarForGood) {
    test::TempDir keep;
    const auto prefs = keep / "prefs.db";
    {
        Garage garage(std::string("2.0 click ") + kWatch + "\n2.1 " + kAnswerWatch + "17.8 click /AdOverlay/Rewarded/Close\n",
                      prefs);
        garage.game.RunSeconds(1.5);
        ASSERT_TRUE(garage.Object(kWatch)->activeSelf()) << "the offer car, not owned, offers its video";
        EXPECT_TRUE(garage.LockShown());
        const std::string key = garage.Key(kWatch);
        garage.game.RunSeconds(17.0);
        EXPECT_EQ(garage.game.prefs().GetInt("BoughtCar4", 0), 1);
        EXPECT_EQ(garage.game.prefs().GetInt(key, 0), 1);
        EXPECT_FALSE(garage.LockShown());
        EXPECT_FALSE(garage.Object(kWatch)->activeSelf());
        EXPECT_TRUE(garage.Object("/Canvas/Windows/PlayButton")->activeSelf());
    }
    Garage restarted("", prefs);
    restarted.game.RunSeconds(1.0);
    EXPECT_FALSE(restarted.LockShown());
    EXPECT_FALSE(restarted.Object(kWatch)->activeSelf());
}

TEST(AdsInTheGame, ARewardedUnlockAsksBeforeItsVideo) {
    Garage garage(std::string("2.0 click ") + kWatch + "\n3.0 click /Canvas/RewardedOffer/Panel/NoThanksButton\n");
    garage.game.RunSeconds(2.5);
    ASSERT_TRUE(garage.Object("/Canvas/RewardedOffer")->activeInHierarchy());
    EXPECT_EQ(garage.game.Get<platform::Text>("/Canvas/RewardedOffer/Panel/Question")->text,
              "Watch a 15 s video to unlock the SUV?");
    EXPECT_FALSE(garage.network().IsShowingFullScreen()) << "no video before the answer";
    EXPECT_FALSE(garage.network().bannerVisible()) << "the question is a full-screen window";
    garage.game.RunSeconds(1.0);
    EXPECT_FALSE(garage.Object("/Canvas/RewardedOffer")->activeInHierarchy());
    EXPECT_FALSE(garage.network().IsShowingFullScreen());
    EXPECT_TRUE(garage.Object(kWatch)->activeSelf()) << "NO THANKS unlocks nothing";
}

TEST(AdsInTheGame, ClosingTheVideoEarlyUnlocksNothing) {
    Garage garage(std::string("2.0 click ") + kWatch + "\n2.1 " + kAnswerWatch +
                  "8.0 click /AdOverlay/Rewarded/Close\n8.5 click /AdOverlay/Rewarded/Leave/CloseAnyway\n2.0 click " +
                  kPaintCover + "\n");
    garage.game.RunSeconds(20.0);
    EXPECT_EQ(garage.game.prefs().GetInt("BoughtCar4", 0), 0);
    EXPECT_FALSE(garage.game.prefs().HasKey(garage.Key(kWatch)));
    EXPECT_TRUE(garage.LockShown());
    EXPECT_TRUE(garage.Object(kWatch)->activeSelf());
    // The paint's click found the screen taken by the first video: nothing unlocked either.
    EXPECT_TRUE(garage.Object(kPaintCover)->activeSelf());
}

// The paint bought with a video goes on the car at once, stays unlocked, and is not put on
// again by the next visit, whose player may have chosen another.
TEST(AdsInTheGame, ThePaintOnAVideoGoesOnAtOnceAndStaysUnlockedAfterARestart) {
    test::TempDir keep;
    const auto prefs = keep / "prefs.db";
    {
        Garage garage(std::string("2.0 click ") + kPaintCover + "\n2.1 " + kAnswerWatch +
                          "17.8 click /AdOverlay/Rewarded/Close\n18.5 click /Canvas/PaintPicker/Color2\n",
                      prefs);
        garage.game.RunSeconds(1.5);
        ASSERT_TRUE(garage.Object(kPaintCover)->activeSelf());
        garage.game.RunSeconds(17.0);
        EXPECT_FALSE(garage.Object(kPaintCover)->activeSelf());
        EXPECT_EQ(garage.game.prefs().GetInt("CarColor4", -1), 9) << "the black paint is on";
        garage.game.RunSeconds(1.0);
        EXPECT_EQ(garage.game.prefs().GetInt("CarColor4", -1), 2);
    }
    Garage restarted("", prefs);
    restarted.game.RunFrames(3);
    EXPECT_FALSE(restarted.Object(kPaintCover)->activeSelf());
    EXPECT_EQ(restarted.game.prefs().GetInt("CarColor4", -1), 2);
}

// The banner goes down under every full-screen window and comes back when the last one closes,
// whichever of the window, the ad controller and the banner comes first.
TEST(AdsInTheGame, TheGaragesBannerHidesUnderEveryFullScreenWindowAndComesBackAfter) {
    // Banner first, then the window.
    Garage garage("3.0 click /Canvas/Windows/SettingsButton\n4.0 click /Canvas/Windows/SettingsWindow/Panel/Close\n");
    garage.game.RunSeconds(2.5);
    EXPECT_TRUE(garage.network().bannerVisible());
    EXPECT_TRUE(garage.game.engine().overlay().FindByPath("/AdOverlay/Banner")->activeInHierarchy());
    garage.game.RunSeconds(1.0);
    EXPECT_FALSE(garage.network().bannerVisible());
    EXPECT_EQ(garage.game.out().find("[info] hiding banner"), std::string::npos) << "the window hides it quietly";
    garage.game.RunSeconds(1.5);
    EXPECT_TRUE(garage.network().bannerVisible()) << "the window closed";

    // The window while the banner is still loading: the banner stays down, then comes up with the close.
    Garage early("0.2 click /Canvas/Windows/SettingsButton\n3.5 click /Canvas/Windows/SettingsWindow/Panel/Close\n");
    early.game.RunSeconds(3.0);
    EXPECT_TRUE(early.game.Object("/Canvas/Windows/SettingsWindow")->activeInHierarchy());
    EXPECT_NE(early.game.out().find("[info] Banner is loaded"), std::string::npos) << early.game.out();
    EXPECT_FALSE(early.network().bannerVisible());
    early.game.RunSeconds(1.0);
    EXPECT_TRUE(early.network().bannerVisible());

    // The rate window open from the garage's first frame, before the controller has even started.
    test::HeadlessGame rated({.scene = "Garage",
                              .setPrefs = {"IsFirstLaunch=int:5", "CurrentScene=text:Levels", "LevelID=int:0", "Star0=int:3"},
                              .input = "3.0 click /Canvas/Windows/RatePopUp/Panel/Close\n",
                              .adNetwork = "house",
                              .adSettings = kQuickHouse});
    rated.RunSeconds(2.5);
    ASSERT_TRUE(rated.Object("/Canvas/Windows/RatePopUp")->activeInHierarchy());
    EXPECT_NE(rated.out().find("[info] Banner is loaded"), std::string::npos);
    const auto& network = dynamic_cast<platform::ads::HouseNetwork&>(rated.engine().subsystem<platform::ads::AdService>()->client());
    EXPECT_FALSE(network.bannerVisible()) << "no banner over the rate window";
    rated.RunSeconds(1.0);
    EXPECT_TRUE(network.bannerVisible());
}

// A garage visit that begins under an interstitial does not ask for a rating straight after it:
// the next visit without an ad does. And a rewarded video counts towards the interstitials' cap.
TEST(AdsInTheGame, NoRatingRequestStraightAfterAnAdAndNoInterstitialStraightAfterAVideo) {
    test::TempDir keep;
    const auto prefs = keep / "prefs.db";
    const auto house = [](test::HeadlessGame& game) -> platform::ads::HouseNetwork& {
        return dynamic_cast<platform::ads::HouseNetwork&>(game.engine().subsystem<platform::ads::AdService>()->client());
    };
    {
        // Back from a three-star win, the interstitial playing over the switch.
        test::HeadlessGame city({.scene = "City",
                                 .setPrefs = {"IsFirstLaunch=int:5", "CurrentScene=text:Levels", "LevelID=int:0", "Star0=int:3"},
                                 .input = "2.0 call /Loader SceneLoader LoadGarage\n",
                                 .adNetwork = "house",
                                 .adSettings = kQuickHouse,
                                 .prefsFile = prefs});
        city.RunSeconds(5.0);
        ASSERT_EQ(city.sceneName(), "Garage");
        ASSERT_TRUE(house(city).IsShowingFullScreen());
        EXPECT_FALSE(city.Object("/Canvas/Windows/RatePopUp")->activeInHierarchy());
        EXPECT_EQ(city.prefs().GetInt("RateOfferHeld", 0), 1);
    }
    {
        // The next visit, no ad on screen: the rating is asked for now, and a video is watched.
        test::HeadlessGame garage({.scene = "Garage",
                                   .setPrefs = {"CurrentScene=text:City", "CarIndex=int:4"},
                                   .input = std::string("1.5 click /Canvas/Windows/RatePopUp/Panel/Close\n2.0 click ") +
                                            kWatch + "\n2.1 " + kAnswerWatch + "19.0 click /AdOverlay/Rewarded/Close\n",
                                   .adNetwork = "house",
                                   .adSettings = kQuickHouse,
                                   .prefsFile = prefs});
        garage.RunSeconds(1.0);
        EXPECT_TRUE(garage.Object("/Canvas/Windows/RatePopUp")->activeInHierarchy());
        EXPECT_EQ(garage.prefs().GetInt("RateOfferHeld", 0), 0);
        garage.RunSeconds(17.5);
        ASSERT_EQ(garage.prefs().GetInt("BoughtCar4", 0), 1) << "the video was watched to its reward";
        ASSERT_TRUE(house(garage).IsShowingFullScreen());
        garage.RunSeconds(2.0);
        EXPECT_FALSE(house(garage).IsShowingFullScreen());
        EXPECT_FALSE(house(garage).IsInterstitialReady()) << "within the cap of the video's end";
    }
}
}  // namespace

namespace {

// The driving scene's ad-break pop-up is there from the start and hides itself on its first
// frame; whatever sends its show event later finds it: a three-second countdown, then an
// interstitial request, then it hides again.
TEST(AdsInTheGame, TheAdBreakPopUpWaitsHiddenInTheDrivingScene) {
    test::HeadlessGame city({.scene = "City",
                             .setPrefs = {"CurrentScene=text:City"},
                             .adNetwork = "scripted",
                             .adScript = "answer interstitial-ready true\n"});
    city.RunFrames(2);
    platform::GameObject* popUp = city.Object("/Canvas/AdBreakPopUp");
    ASSERT_NE(popUp, nullptr);
    EXPECT_FALSE(popUp->activeSelf());
    Kelvaro::Game::GameUIEvents::SendShowAdBrake();
    city.RunFrames(1);
    EXPECT_TRUE(popUp->activeInHierarchy());
    EXPECT_EQ(city.Get<platform::Text>("/Canvas/AdBreakPopUp/Countdown")->text, "3");
    const long before = Calls(city, "show-interstitial");
    city.RunSeconds(3.2);
    EXPECT_FALSE(popUp->activeSelf());
    EXPECT_EQ(Calls(city, "show-interstitial"), before + 1);
}

}  // namespace
