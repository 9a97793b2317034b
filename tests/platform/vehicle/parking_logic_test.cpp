// A career level on the test track: won by parking in the bay, lost by touches or by the clock.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/ui/ui.h"
#include "test_track.h"

namespace {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using namespace test::track;

bool Shown(test::HeadlessGame& game, const char* window) { return game.Object(window)->activeSelf(); }

// The label lives in the Failed window, but its text can be read while that window is hidden.
std::string TouchLabel(test::HeadlessGame& game) { return game.Get<platform::Text>("/Canvas/Failed/Touches")->text; }

// Up to speed, then the handbrake from 10.5 m on: the car stops about 14 m out, with all its
// wheels in the bay (11 to 17 m).
void DriveIntoTheBay(test::HeadlessGame& game) {
    auto& car = Car(game);
    // Move sets inputs that stay in force until the next call, so the car keeps accelerating while
    // the game runs up to the braking point.
    car.Move(1.0f, 0.0f, false);
    game.RunUntil([&] { return car.transform().position().z > 10.5f; });
    // Throttle has to go to zero along with the handbrake. The call returns with the car still
    // rolling; callers run the game on until it has stopped.
    car.Move(0.0f, 0.0f, true);
}

TEST(ParkingLogic, StoppingInTheBayWinsAndStoresTheResult) {
    test::HeadlessGame game(TrackSetup());
    ASSERT_TRUE(game.booted()) << game.err();
    auto& car = Car(game);
    auto& level = Level(game);
    DriveIntoTheBay(game);
    // Half a second after braking begins, the car cannot yet have stood still for the full second
    // a win needs.
    game.RunSeconds(0.5);
    EXPECT_EQ(level.result(), LevelResult::Playing) << "not before a second at rest";
    // Waiting on the result rather than a fixed time keeps the test independent of the exact
    // braking distance; five seconds is the limit before it fails.
    ASSERT_TRUE(game.RunUntil([&] { return level.result() != LevelResult::Playing; }, 5.0));

    EXPECT_EQ(level.result(), LevelResult::Won);
    EXPECT_TRUE(level.CarInBay());
    EXPECT_TRUE(Shown(game, "/Canvas/Finished"));
    EXPECT_FALSE(Shown(game, "/Canvas/Failed"));
    // Winning cuts the engine, so held throttle cannot drive the car out of the bay.
    EXPECT_EQ(car.enginePower, 0.0f);
    auto& prefs = game.prefs();
    EXPECT_EQ(prefs.GetInt("Completed0"), 1);
    EXPECT_EQ(prefs.GetInt("Star0"), 3) << "no touch, well inside the time";
    // A finish under a minute stores 0 minutes and the whole elapsed time as seconds. The fallback
    // of -1 shows that the 0 was really written.
    EXPECT_EQ(prefs.GetFloat("Minutes0", -1.0f), 0.0f);
    EXPECT_NEAR(prefs.GetFloat("Seconds0", -1.0f), level.elapsed(), 1e-4f);
    EXPECT_GT(level.elapsed(), 3.0f);
}

TEST(ParkingLogic, ThreeBumpsFailTheLevelWithTheTouchLabelAtThree) {
    test::HeadlessGame game(TrackSetup());
    auto& car = Car(game);
    auto& level = Level(game);
    game.RunFrames(1);
    EXPECT_EQ(TouchLabel(game), "0");
    // Backs into the wall behind, pulls away, and again: each bump counts once.
    for (int bump = 1; bump <= 3; ++bump) {
        car.Move(-1.0f, 0.0f, false);
        // Stops as soon as the count reaches this bump. A contact counted twice would skip past
        // the number or show up in the next round.
        ASSERT_TRUE(game.RunUntil([&] { return level.touches() == bump; }, 6.0)) << "bump " << bump;
        // The third bump ends the level, so its label is checked after the loop together with the
        // result.
        if (bump < 3) {
            EXPECT_EQ(TouchLabel(game), std::to_string(bump));
        }
        // Pulling away for 1.5 s breaks the contact, so that backing up again makes a new touch
        // instead of prolonging the old one. After the third bump the engine is cut and this has
        // no effect.
        car.Move(1.0f, 0.0f, false);
        game.RunSeconds(1.5);
    }
    EXPECT_EQ(level.result(), LevelResult::TooManyTouches);
    EXPECT_EQ(TouchLabel(game), "3");
    EXPECT_TRUE(Shown(game, "/Canvas/Failed"));
    EXPECT_FALSE(Shown(game, "/Canvas/Finished"));
    EXPECT_FALSE(game.prefs().HasKey("Completed0"));
    EXPECT_EQ(car.enginePower, 0.0f);
}

TEST(ParkingLogic, RunningOutOfTimeFailsTheLevel) {
    test::HeadlessGame game(TrackSetup());
    auto& level = Level(game);
    // Set before the first frame is run. The checks at 1.9 s and 2.1 s then lie on either side of
    // the limit.
    level.timeLimit = 2.0f;
    game.RunSeconds(1.9);
    EXPECT_EQ(level.result(), LevelResult::Playing);
    game.RunSeconds(0.2);
    EXPECT_EQ(level.result(), LevelResult::OutOfTime);
    EXPECT_TRUE(Shown(game, "/Canvas/Failed"));
    EXPECT_EQ(TouchLabel(game), "0");
    EXPECT_FALSE(game.prefs().HasKey("Completed0"));
}

TEST(ParkingLogic, ABetterResultIsKeptAndAWorseOneLeavesIt) {
    // Stored before: 2 stars in 20 s. This run parks cleanly in well under 20 s.
    test::HeadlessGame game(TrackSetup({"Star0=int:2", "Minutes0=float:0", "Seconds0=float:20"}));
    DriveIntoTheBay(game);
    ASSERT_TRUE(game.RunUntil([&] { return Level(game).result() == LevelResult::Won; }, 5.0));
    EXPECT_EQ(game.prefs().GetInt("Star0"), 3);
    EXPECT_LT(game.prefs().GetFloat("Seconds0"), 20.0f);

    // Stored before: 3 stars in 2 s. This run parks in the last third of a 6 s limit: 2 stars.
    test::HeadlessGame slow(TrackSetup({"Star0=int:3", "Minutes0=float:0", "Seconds0=float:2"}));
    // The last third of 6 s begins after 4 s. The drive, the braking and the second at rest take
    // longer than that but less than 6 s, so a clean run loses one star for time: 3 - 1 = 2.
    Level(slow).timeLimit = 6.0f;
    DriveIntoTheBay(slow);
    ASSERT_TRUE(slow.RunUntil([&] { return Level(slow).result() == LevelResult::Won; }, 5.0));
    EXPECT_EQ(Level(slow).stars(), 2);
    // Neither the stars nor the time may be overwritten: the new run is worse on both counts.
    EXPECT_EQ(slow.prefs().GetInt("Star0"), 3);
    EXPECT_EQ(slow.prefs().GetFloat("Seconds0"), 2.0f);
}

TEST(ParkingLogic, AStoredTimeThatIsNoTimeIsReplacedByARealFinish) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases cover a string, integers where floats belong, NaN, minus infinity and a negative
    // total. Taken as real times, several would beat a real finish, for instance 0 min 1 s against
    // a run of over 3 s, and the stored value would never be replaced.
    const std::function<void(platform::PreferenceStore&)> cases[] = {
        [](auto& p) { p.SetString("Minutes0", "fast"), p.SetFloat("Seconds0", 1.0f); },
        [](auto& p) { p.SetInt("Minutes0", 0), p.SetInt("Seconds0", 1); },
        [&](auto& p) { p.SetFloat("Minutes0", nan), p.SetFloat("Seconds0", 1.0f); },
        [&](auto& p) { p.SetFloat("Minutes0", -inf), p.SetFloat("Seconds0", 1.0f); },
        [](auto& p) { p.SetFloat("Minutes0", 0.0f), p.SetFloat("Seconds0", -30.0f); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "case " << i);
        test::HeadlessGame game(TrackSetup());
        // Written straight to the store after the game is set up but before the drive, so the
        // finish finds them there.
        cases[i](game.prefs());
        DriveIntoTheBay(game);
        ASSERT_TRUE(game.RunUntil([&] { return Level(game).result() == LevelResult::Won; }, 5.0));
        EXPECT_EQ(game.prefs().GetFloat("Minutes0", -1.0f), 0.0f);
        // Seconds must be replaced together with minutes, or the stored pair would mix two runs.
        EXPECT_NEAR(game.prefs().GetFloat("Seconds0", -1.0f), Level(game).elapsed(), 1e-4f);
    }
}

TEST(ParkingLogic, RatingTakesAStarForEachTouchAndForTheLastThirdOfTheTime) {
    struct Case {
        int touches;
        float timeLeft;
        int stars;
    };
    // With a 90 s limit the last third starts below 30 s left: exactly 30 keeps the star and 29.9
    // loses it. The deductions add up, so two touches with 10 s left give 3 - 2 - 1 = 0.
    for (const Case c : {Case{0, 60.0f, 3}, Case{0, 30.0f, 3}, Case{0, 29.9f, 2}, Case{1, 50.0f, 2}, Case{2, 50.0f, 1},
                         Case{1, 10.0f, 1}, Case{2, 10.0f, 0}}) {
        EXPECT_EQ(ParkingLogic::Rating(c.touches, c.timeLeft, 90.0f), c.stars)
            << c.touches << " touches, " << c.timeLeft << " s left";
    }
}

}  // namespace
