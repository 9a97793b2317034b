// Ghosts: the path of a level's fastest win, kept in the store and driven beside the player on
// the next attempt, on the real city.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "game/ghost_car.h"
#include "platform/base/log.h"
#include "platform/physics/components/components.h"
#include "platform/prefs/ghost_store.h"
#include "platform/render/components.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_loading.h"
#include "support/autopilot.h"
#include "support/test_support.h"

using ::testing::HasSubstr;
using Kelvaro::Game::GhostCar;
using Kelvaro::Game::GhostPath;
using Kelvaro::Game::GhostPose;
using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

namespace {

const std::vector<std::string> kCareer = {"CurrentScene=text:Levels"};

ParkingLogic* Level(test::HeadlessGame& game) { return game.Get<ParkingLogic>("/Career/Level1"); }
GhostCar* Ghost(test::HeadlessGame& game) { return game.Get<GhostCar>("/Ghost"); }

platform::GhostStore Store(test::HeadlessGame& game) { return platform::GhostStore(game.prefs(), game.engine().log()); }

// The autopilot drives level 1 to its end; `each` sees every frame.
LevelResult Drive(test::HeadlessGame& game, const std::function<void()>& each = [] {}) {
    return test::DriveLevel(game.engine(), [&] {
        game.RunFrames(1);
        each();
    });
}

// The level again, as the finish window's retry does it: the driving scene reloaded.
void Retry(test::HeadlessGame& game) {
    const platform::Scene* before = game.engine().activeScene();
    game.Get<Kelvaro::Scenes::SceneLoader>("/Loader")->LoadLevels();
    ASSERT_TRUE(game.RunUntil([&] { return game.engine().activeScene() != before; }, 10.0));
    game.RunFrames(1);  // the car is spawned, the ghost starts
}

// Runs until the level has been playing for `seconds` (game time).
void PlayUntil(test::HeadlessGame& game, float seconds) {
    ASSERT_TRUE(game.RunUntil([&] { return Level(game)->elapsed() >= seconds; }, 20.0));
}

// The parts the ghost is drawn with, active ones only.
std::vector<platform::MeshRenderer*> GhostParts(test::HeadlessGame& game) {
    return game.Object("/Ghost")->GetComponentsInChildren<platform::MeshRenderer>();
}

TEST(Ghost, TheAutopilotsWinLeavesAGhostThatDrivesTheNextAttemptBesideThePlayerTouchingNothing) {
    test::HeadlessGame game({.scene = "City", .setPrefs = kCareer});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(1);
    EXPECT_TRUE(GhostParts(game).empty()) << "no ghost before the first win";
    // Where the player's car was, by level time, on the winning attempt.
    std::vector<std::pair<float, platform::Vec3>> seen;
    float next = 1.0f;
    ASSERT_EQ(Drive(game, [&] {
                  if (Level(game)->elapsed() < next) return;
                  seen.emplace_back(Level(game)->elapsed(), VehicleController::FindFirst(game.scene())->transform().position());
                  next += 1.5f;
              }),
              LevelResult::Won);
    const float winTime = Level(game)->elapsed();
    ASSERT_GE(seen.size(), 3u);

    const auto record = Store(game).Load(0);
    ASSERT_TRUE(record);
    EXPECT_FLOAT_EQ(static_cast<float>(record->seconds), winTime);
    EXPECT_LT(record->path.size(), 10u * 50u * static_cast<std::size_t>(winTime + 1.0f)) << "under 10 bytes a pose";

    // The next attempt: the player waits at the spawn point while the ghost drives the winning path.
    Retry(game);
    ASSERT_NE(Ghost(game)->ghost(), nullptr);
    const auto parts = GhostParts(game);
    ASSERT_GE(parts.size(), 5u);
    for (const platform::MeshRenderer* part : parts) {
        EXPECT_FALSE(part->castShadows);
        for (const platform::Material& m : part->materials) EXPECT_LT(m.color.a, 0.5f) << part->gameObject().name();
    }
    EXPECT_TRUE(game.Object("/Ghost")->GetComponentsInChildren<platform::Collider>().empty());
    EXPECT_EQ(game.Object("/Ghost")->GetComponentInChildren<platform::Projector>(), nullptr);
    for (const auto& [t, where] : seen) {
        PlayUntil(game, t);
        EXPECT_EQ(Level(game)->elapsed(), t) << "both attempts run the same frames";
        EXPECT_LT(glm::distance(game.Object("/Ghost")->transform().position(), where), 0.05f) << t;
    }
    // It drove through the player's car standing at the start: no touch.
    EXPECT_EQ(Level(game)->touches(), 0);
    EXPECT_EQ(Level(game)->result(), LevelResult::Playing);
}

TEST(Ghost, ADamagedOrForeignRecordIsIgnoredWithAWarningAndTheNextWinReplacesIt) {
    GhostPath path;
    path.level = 0;
    for (int i = 0; i < 100; ++i) path.poses.push_back({{0.0f, 0.0f, 17.0f + 0.1f * static_cast<float>(i)}, {1, 0, 0, 0}});
    const std::vector<std::uint8_t> good = path.Encode();
    GhostPath other = path;
    other.level = 3;
    std::vector<std::uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* why;
        double seconds = 2.0;  // the path's 1.98 s, to the pose
    };
    const Case cases[] = {
        {"damaged", flipped, "the record is damaged"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "the record is damaged"},
        {"foreign", {'h', 'e', 'l', 'l', 'o', ' ', 'g', 'h', 'o', 's', 't'}, "not a ghost record"},
        {"empty", {}, "not a ghost record"},
        {"another level's", other.Encode(), "the record is another level's"},
        // A forged best time would stand for ever: no win beats it.
        {"a time its path does not take", good, "its time, 0.000000 s, is not its path's, 1.980000 s", 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeadlessGame game({.scene = "City", .setPrefs = kCareer});
        Store(game).Save({0, c.seconds, c.bytes});
        game.RunFrames(2);
        EXPECT_THAT(game.out(), HasSubstr(std::string("[warning] Ghost of level 1 ignored: ") + c.why));
        EXPECT_EQ(Ghost(game)->ghost(), nullptr);
        EXPECT_TRUE(GhostParts(game).empty());
        // A win replaces it, though the bad record claimed a faster time.
        ASSERT_EQ(Drive(game), LevelResult::Won);
        std::string why;
        const auto stored = Store(game).Load(0);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(GhostPath::Decode(stored->path, 0, why)) << why;
    }
}

TEST(Ghost, TurnedOffNoGhostIsShownAndTheBestPathIsStillKept) {
    test::HeadlessGame game({.scene = "City", .setPrefs = kCareer, .input = "0 call /Ghost GhostCar SetGhostsShown false\n"});
    game.RunFrames(1);
    ASSERT_EQ(Drive(game), LevelResult::Won);
    Retry(game);
    ASSERT_TRUE(Store(game).Load(0));
    EXPECT_FALSE(Store(game).enabled());
    EXPECT_TRUE(GhostParts(game).empty()) << "the ghost's parts are there but hidden";
    EXPECT_FALSE(game.Object("/Ghost")->GetComponentsInChildren<platform::MeshRenderer>(true).empty());

    Ghost(game)->SetGhostsShown(true);
    EXPECT_FALSE(GhostParts(game).empty());
    EXPECT_TRUE(Store(game).enabled());

    // The command line's switch is kept the same way.
    test::TempDir dir;
    const auto file = dir / "prefs.db";
    ASSERT_EQ(test::RunGame({"--headless", "--frames", "1", "--prefs", file.string(), "--ghosts", "off"}).status, 0);
    std::ostringstream quiet;
    platform::Log log(quiet);
    const auto prefs = platform::PreferenceStore::Open(file, log);
    EXPECT_FALSE(platform::GhostStore(prefs, log).enabled());
}

TEST(GhostPath, KeepsPosesToAMillimetreInAFewBytesAndBlendsBetweenThem) {
    GhostPath path;
    path.level = 4;
    for (int i = 0; i < 500; ++i) {
        const float t = static_cast<float>(i) / 50.0f;
        // A turn right through a full circle and back: the rotation crosses q / -q.
        const platform::Quat q = glm::angleAxis(glm::radians(400.0f * std::sin(t * 0.3f)), platform::Vec3{0, 1, 0});
        path.poses.push_back({{3.0f * std::sin(t), 0.02f * std::cos(9.0f * t), 40.0f + 2.5f * t}, q});
    }
    const auto bytes = path.Encode();
    EXPECT_LT(bytes.size(), 10u * path.poses.size());
    std::string why;
    const auto back = GhostPath::Decode(bytes, 4, why);
    ASSERT_TRUE(back) << why;
    ASSERT_EQ(back->poses.size(), path.poses.size());
    for (std::size_t i = 0; i < path.poses.size(); ++i) {
        EXPECT_LT(glm::distance(back->poses[i].position, path.poses[i].position), 1e-3f) << i;
        EXPECT_GT(std::abs(glm::dot(back->poses[i].rotation, path.poses[i].rotation)), 0.99999f) << i;
    }
    EXPECT_FLOAT_EQ(back->duration(), 499.0f / 50.0f);
    EXPECT_LT(glm::distance(back->At(0.01f).position, (back->poses[0].position + back->poses[1].position) * 0.5f), 1e-5f);
    EXPECT_EQ(back->At(100.0f).position, back->poses.back().position);
}

}  // namespace
