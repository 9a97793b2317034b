// Ad network scripts and scenes that could stop the game: numbers that never come due, events
// that answer each other for ever, a scene of many ad starters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ads/scripted_network.h"
#include "support/test_support.h"

using ::testing::HasSubstr;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(ScriptedNetwork, TimesThatNeverComeAreRefusedWithTheirLine) {
    for (const char* line : {"at nan interstitial-ready", "at inf interstitial-ready", "at 1e300 interstitial-ready",
                             "on initialize nan initialization-completed", "at -1 interstitial-ready"}) {
        std::string error;
        EXPECT_EQ(platform::ads::ScriptedNetwork::Parse(std::string("answer interstitial-ready true\n") + line + "\n",
                                                        "ads.txt", error),
                  nullptr)
            << line;
        EXPECT_THAT(error, HasSubstr("ads.txt:2: expected a time in seconds, at most a year")) << line;
    }
}

// Each load answered with a start-up, each start-up with two loads: twice as many events every
// frame, cut to a bounded number a frame, said once.
TEST(ScriptedNetwork, EventsThatAnswerEachOtherAreCutWithOneWarning) {
    test::HeadlessGame game({.assets = test::FixturesDir() / "ads",
                             .scene = "AdStage",
                             .adNetwork = "scripted",
                             .adScript = "on initialize 0 initialization-completed\n"
                                         "on load-banner 0 initialization-completed\n"
                                         "on load-interstitial 0 initialization-completed\n"});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunSeconds(2.0);
    EXPECT_EQ(Count(game.out(), "[warning] The ad network raised more than 256 events in one frame"), 1u) << game.out().substr(0, 2000);
    EXPECT_LT(game.out().size(), 120u * 256 * 100);  // 120 frames of at most 256 events' lines
}

// Every starter shares the network's one start-up answer: the log grows with the scene, not
// with its square.
TEST(HouseNetwork, AStartUpAnswerIsSharedByEveryStarterInTheScene) {
    test::TempDir dir;
    std::string boot = test::ReadFile(test::AssetsDir() / "scenes" / "Boot.json");
    std::string placements;
    for (int i = 0; i < 300; ++i) placements += ",\n    {\"template\": \"UI/SceneTransition\"}";
    boot.insert(boot.rfind(']'), placements);
    const auto assets = test::AssetsWithScene(dir, "Boot.json", boot);
    test::HeadlessGame game({.assets = assets, .scene = "Boot", .adNetwork = "house"});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunSeconds(2.0);
    const std::size_t answers = Count(game.out(), "[info] SDK initialized");
    EXPECT_GE(answers, 301u);
    EXPECT_LE(answers, 2 * 301u);
}

}  // namespace
