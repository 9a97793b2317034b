// Level data with a piece missing or a stored level that names none: a warning that names the
// object, and the level still plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

// Two levels: the first complete but for its windows and bay, the second without a spawn point.
constexpr const char* kScene = R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"name": "Career", "components": [{"type": "Kelvaro::Game::LevelsSetup", "_instantiateCarScript": "/Spawner"}],
     "children": [
       {"name": "Level1", "active": false, "components": [{"type": "ParkingLogic", "timeLimit": 2}],
        "children": [{"name": "SpawnPoint", "position": [5, 0.05, 0]}]},
       {"name": "Level2", "active": false, "components": [{"type": "ParkingLogic", "timeLimit": 2}]}]},
    {"name": "Spawner", "position": [-5, 0.05, 0], "components": [{"type": "Kelvaro::Game::InstantiateCar"}]}]})";

// Boots the two-level scene from a temporary asset folder with the given LevelID already stored,
// then runs two frames so that the level is set up before a test looks at it.
struct Broken {
    explicit Broken(int levelId) : game(Setup(levelId)) { game.RunFrames(2); }
    // Runs while game is still being constructed, so it may use assets but must not touch game.
    test::GameSetup Setup(int levelId) {
        test::WriteFile(assets / "scenes/build.json", R"({"scenes": ["Broken"]})");
        test::WriteFile(assets / "scenes/Broken.json", kScene);
        // Only the scenes are made up here; the templates are the real ones, reached through a
        // link.
        std::filesystem::create_directory_symlink(test::AssetsDir() / "templates", assets / "templates");
        return {.assets = assets.path(), .scene = "Broken", .setPrefs = {"LevelID=int:" + std::to_string(levelId)}};
    }
    // Finds the text anywhere in the output but directly after the warning tag, so a line may be
    // just the beginning of a longer message.
    bool warned(const std::string& line) { return game.out().find("[warning] " + line) != std::string::npos; }
    test::TempDir assets;  // before the game, which loads from it
    test::HeadlessGame game;
};

TEST(BadLevelData, AStoredLevelThatNamesNoneFallsBackToTheFirst) {
    // Stored ids count from 0 and the scene has two levels, so 0 and 1 are valid; -1 lies just
    // below the range and 2 just above it.
    for (int id : {-1, 2, 9, 57}) {
        SCOPED_TRACE(id);
        Broken broken(id);
        ASSERT_TRUE(broken.game.booted()) << broken.game.err();
        EXPECT_TRUE(broken.warned("/Career: LevelID " + std::to_string(id) + " names no level; level 1 is played"));
        EXPECT_TRUE(broken.game.Object("/Career/Level1")->activeSelf());
        // The fallback also overwrites the stored id: the warning's "level 1" is id 0.
        EXPECT_EQ(broken.game.prefs().GetInt("LevelID"), 0);
        const VehicleController* car = VehicleController::FindFirst(broken.game.scene());
        ASSERT_NE(car, nullptr);
        // Level1's spawn point is at x = 5 and the scene's Spawner at x = -5, so the sign alone
        // tells which of them placed the car.
        EXPECT_NEAR(car->transform().position().x, 5.0f, 0.1f) << "at the first level's spawn point";
    }
}

TEST(BadLevelData, MissingPiecesAreNamedAndTheLevelStillPlays) {
    // Id 1 picks Level2, which has only a ParkingLogic with a time limit and no children.
    Broken second(1);
    EXPECT_TRUE(second.warned("/Career/Level2 has no spawn point; the car starts at the scene's own"));
    for (const char* piece : {"bay; the level cannot be won", "touch label", "finish window", "failure window"})
        EXPECT_TRUE(second.warned(std::string("/Career/Level2: ParkingLogic has no ") + piece)) << piece;
    auto& level = *second.game.Get<ParkingLogic>("/Career/Level2");
    // The limit is 2 s, so 5 s leaves room for it to run out; a clock that never ended the level
    // would fail here instead of hanging the test.
    ASSERT_TRUE(second.game.RunUntil([&] { return level.result() != LevelResult::Playing; }, 5.0));
    EXPECT_EQ(level.result(), LevelResult::OutOfTime) << "the clock still runs out";
}

}  // namespace
