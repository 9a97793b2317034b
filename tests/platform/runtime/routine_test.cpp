// Timed routines: their waits, and how they end with their owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/test_support.h"

using ::testing::ElementsAre;

namespace {

class Waiter : public platform::Component {
public:
    std::vector<std::string> log;
    std::shared_ptr<int> held;

    // The note is taken by value so that the coroutine frame owns it. A reference to a temporary
    // string would dangle by the time the wait ends.
    platform::TimedRoutine Seconds(double s, std::string note) {
        auto keep = held;  // released with the coroutine frame
        co_await platform::WaitForSeconds{s};
        log.push_back(note + "@" + std::to_string(engine().time().frameCount()));
    }
    platform::TimedRoutine Realtime(double s) {
        co_await platform::WaitForSecondsRealtime{s};
        log.push_back("real@" + std::to_string(engine().time().frameCount()));
    }
    // The part before the first wait runs within StartRoutine, so "begin" carries the count of the
    // frame already finished.
    platform::TimedRoutine Frames() {
        log.push_back("begin@" + std::to_string(engine().time().frameCount()));
        co_await platform::NextFrame{};
        log.push_back("next@" + std::to_string(engine().time().frameCount()));
        co_await platform::EndOfFrame{};
        log.push_back("end@" + std::to_string(engine().time().frameCount()));
    }
    void LateUpdate() override { log.push_back("late@" + std::to_string(engine().time().frameCount())); }
};

// The game must be declared before the waiter, whose initializer uses it. The reference is valid
// only until the object is destroyed.
struct RoutineTest : ::testing::Test {
    test::HeadlessGame game{{.assets = test::FixturesDir() / "runtime", .registerExtra = test::Probe::Register}};
    Waiter& waiter = game.engine().CreateObject("Waiter").AddComponent<Waiter>();
};

TEST_F(RoutineTest, GameSecondsFollowTheTimeScaleAndRealSecondsDoNot) {
    game.engine().time().SetTimeScale(0.5f);
    waiter.StartRoutine(waiter.Seconds(1.0, "game"));
    waiter.StartRoutine(waiter.Realtime(1.0));
    // At 60 frames per second, one real second ends at frame 60. At half speed one game second
    // takes two real ones and ends at frame 120, so 130 frames cover both.
    game.RunFrames(130);
    // LateUpdate adds an entry every frame; removing these leaves only what the routines wrote.
    std::erase_if(waiter.log, [](const std::string& l) { return l.rfind("late", 0) == 0; });
    EXPECT_THAT(waiter.log, ElementsAre("real@60", "game@120"));
}

TEST_F(RoutineTest, RealSecondsPassWhileTheGameIsFrozen) {
    game.engine().time().SetTimeScale(0.0f);
    waiter.StartRoutine(waiter.Seconds(0.1, "game"));
    waiter.StartRoutine(waiter.Realtime(0.5));
    game.RunFrames(60);
    // Half a second of real time is 30 frames, although game time stands still.
    EXPECT_THAT(waiter.log, ::testing::Contains("real@30"));
    EXPECT_THAT(waiter.log, ::testing::Not(::testing::Contains("game@7")));
}

TEST_F(RoutineTest, FrameWaitsResumeInTheirPlaceOfTheFrame) {
    game.RunFrames(1);
    waiter.log.clear();
    waiter.StartRoutine(waiter.Frames());
    game.RunFrames(1);
    // NextFrame resumes before the LateUpdate of the following frame, EndOfFrame after it.
    EXPECT_THAT(waiter.log, ElementsAre("begin@1", "next@2", "late@2", "end@2"));
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheOwnerEndsItsRoutinesAndFreesThem) {
    waiter.held = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = waiter.held;
    waiter.StartRoutine(waiter.Seconds(0.5, "a"));
    // The routine has already copied the pointer into its frame, which becomes the only owner
    // here. The weak pointer therefore expires exactly when that frame is freed.
    waiter.held.reset();
    EXPECT_FALSE(watch.expired()) << "the waiting frame keeps what it holds";
    waiter.gameObject().SetActive(false);
    EXPECT_TRUE(watch.expired());
    waiter.gameObject().SetActive(true);
    game.RunFrames(60);
    EXPECT_THAT(waiter.log, ::testing::Not(::testing::Contains(::testing::StartsWith("a@"))));

    waiter.StartRoutine(waiter.Seconds(0.1, "b"));
    // One frame is far less than the 0.1 seconds the routine waits, so the drop in the count comes
    // from the destruction and not from the routine finishing. The waiter is gone after that frame
    // and must not be touched.
    const std::size_t before = game.engine().routines().count();
    game.engine().Destroy(waiter.gameObject());
    game.RunFrames(1);
    EXPECT_EQ(game.engine().routines().count(), before - 1);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsItsRoutines) {
    waiter.StartRoutine(waiter.Seconds(0.1, "kept"));
    // Unlike deactivating the object, this leaves the routine running: 0.1 seconds are about 6
    // frames, so it ends within the ten.
    waiter.SetEnabled(false);
    game.RunFrames(10);
    EXPECT_THAT(waiter.log, ::testing::Contains(::testing::StartsWith("kept@")));
}

}  // namespace
