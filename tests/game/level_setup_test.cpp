// The driving scene set up by the stored mode, level and car, on the real city.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "game/game.h"
#include "platform/physics/components/components.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "platform/input/input.h"
#include "support/test_support.h"

namespace {

// Drives as the player does, through the input the driving controls read.
void Pedal(test::HeadlessGame& game, float throttle, bool handbrake) {
    // Both values stay in force until the next call, so a test sets the pedals once and then runs
    // frames. A throttle of 0 holds the axis at zero; it does not release it.
    auto* input = game.engine().subsystem<platform::Input>();
    input->ForceAxis("Vertical", throttle);
    input->SetKey("space", handbrake);
}


using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

// Null when the scene has no car, so tests that expect exactly one check CarCount first.
VehicleController* Car(test::HeadlessGame& game) { return VehicleController::FindFirst(game.scene()); }

// Guards against a second car, which Car() would not reveal because it returns the first one
// found.
std::size_t CarCount(test::HeadlessGame& game) { return game.scene().FindObjectsOfType<VehicleController>().size(); }

// The city after its first frame, when the car has been spawned.
struct City {
    explicit City(std::vector<std::string> prefs) : game({.scene = "City", .setPrefs = std::move(prefs)}) {
        game.RunFrames(1);
    }
    // Reads the object's own switch, not its parents'. A level left on under a switched-off
    // "/Career" would therefore still be reported.
    bool Active(const std::string& path) { return game.Object(path)->activeSelf(); }
    // Returns indices from 0, as "LevelID" stores them, while the scene's objects count from 1:
    // index 3 is "/Career/Level4".
    std::vector<int> ActiveLevels() {
        std::vector<int> active;
        for (int i = 0; i < 10; ++i)
            if (Active("/Career/Level" + std::to_string(i + 1))) active.push_back(i);
        return active;
    }
    test::HeadlessGame game;
};

// Boots the city once per stored state and checks the whole chain: the mode picks the group, the
// index picks the level, and the level's spawn point places the car.
TEST(LevelSetup, TheStoredModeAndLevelPickTheGroupTheLevelAndTheSpawnPoint) {
    struct Case {
        std::vector<std::string> prefs;
        bool career;
        std::vector<int> levels;  // the active level objects
        const char* spawn;        // where the car stands
        int storedLevel;          // "LevelID" afterwards; -100 for absent
    };
    // With nothing stored, the first career level is played and no index is written. Indices
    // outside 0 to 9 fall back to level 0, and that 0 is stored. Other modes mean free driving and
    // leave a stored index of 3 as it is. The mode is case-sensitive: "levels" is not "Levels".
    const Case cases[] = {
        {{}, true, {0}, "/Career/Level1/SpawnPoint", -100},
        {{"CurrentScene=text:Levels", "LevelID=int:3"}, true, {3}, "/Career/Level4/SpawnPoint", 3},
        {{"CurrentScene=text:Levels", "LevelID=int:9"}, true, {9}, "/Career/Level10/SpawnPoint", 9},
        {{"CurrentScene=text:Levels", "LevelID=int:10"}, true, {0}, "/Career/Level1/SpawnPoint", 0},
        {{"CurrentScene=text:Levels", "LevelID=int:57"}, true, {0}, "/Career/Level1/SpawnPoint", 0},
        // A negative index names no level: the first one is played rather than none.
        {{"CurrentScene=text:Levels", "LevelID=int:-1"}, true, {0}, "/Career/Level1/SpawnPoint", 0},
        {{"CurrentScene=text:City", "LevelID=int:3"}, false, {}, "/FreeDrive/SpawnPoint", 3},
        {{"CurrentScene=text:Garage"}, false, {}, "/FreeDrive/SpawnPoint", -100},
        {{"CurrentScene=text:levels"}, false, {}, "/FreeDrive/SpawnPoint", -100},
        {{"CurrentScene=text:"}, false, {}, "/FreeDrive/SpawnPoint", -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        City city(c.prefs);
        ASSERT_TRUE(city.game.booted()) << city.game.err();
        EXPECT_EQ(city.Active("/Career"), c.career);
        EXPECT_EQ(city.Active("/FreeDrive"), !c.career);
        EXPECT_EQ(city.ActiveLevels(), c.levels);
        auto& prefs = city.game.prefs();
        // HasKey separates a missing index from a stored 0, which GetInt alone could not show.
        EXPECT_EQ(prefs.HasKey("LevelID") ? prefs.GetInt("LevelID") : -100, c.storedLevel);

        ASSERT_EQ(CarCount(city.game), 1u);
        const platform::Transform& car = Car(city.game)->transform();
        const platform::Transform& spawn = city.game.Object(c.spawn)->transform();
        EXPECT_LT(glm::distance(car.position(), spawn.position()), 1e-3f);
        EXPECT_GT(glm::dot(car.forward(), spawn.forward()), 0.9999f);
        // The car stands at the root of the scene, so switching a level or a group off does not
        // take the car with it.
        EXPECT_EQ(car.parent(), nullptr);
    }
}

TEST(LevelSetup, TheStoredCarIsSpawnedReadyToDriveAndAnIndexWithoutACarGivesTheFirst) {
    struct Case {
        std::vector<std::string> prefs;
        const char* car;
    };
    // Indices 0 to 5 have a car. 6 and -2 lie just outside or below that range and give the first
    // one, the same as an empty store.
    for (const Case& c : {Case{{}, "Hatchback"}, Case{{"CarIndex=int:3"}, "Pickup"}, Case{{"CarIndex=int:5"}, "Supercar"},
                          Case{{"CarIndex=int:6"}, "Hatchback"}, Case{{"CarIndex=int:-2"}, "Hatchback"}}) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        City city(c.prefs);
        ASSERT_EQ(CarCount(city.game), 1u);
        VehicleController& car = *Car(city.game);
        EXPECT_EQ(car.gameObject().name(), c.car);
        EXPECT_TRUE(car.isActiveAndEnabled());
        ASSERT_NE(car.rigidbody(), nullptr);
        EXPECT_TRUE(car.rigidbody()->isActiveAndEnabled());
        if (c.prefs.empty()) {
            EXPECT_FALSE(city.game.prefs().HasKey("CarIndex")) << "the driving scene stores no car";
        }

        Pedal(city.game, 1.0f, false);
        // Copied before the drive, because the transform moves with the car.
        const platform::Vec3 start = car.transform().position();
        city.game.RunSeconds(1.5);
        // Projects the way travelled onto the car's heading, so rolling backwards or sliding
        // sideways does not pass for driving.
        EXPECT_GT(glm::dot(car.transform().position() - start, car.transform().forward()), 2.0f) << "it drives";
    }
}

// Templates without a vehicle controller do not count for the index.
TEST(LevelSetup, OnlyTemplatesWithAVehicleControllerCountForTheCarIndex) {
    // Builds a small asset folder of its own, so the set of car templates is exactly the three
    // written below.
    test::TempDir assets;
    test::WriteFile(assets / "scenes/build.json", R"({"scenes": ["Road"]})");
    // The ground box is 1 high and centred at -0.5, so its top is at y = 0, level with the spawn
    // point.
    test::WriteFile(assets / "scenes/Road.json", R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
        {"name": "Spawn", "position": [5, 0, 2]},
        {"name": "Spawner", "components": [{"type": "Kelvaro::Game::InstantiateCar", "spawnTransform": "/Spawn"}]}]})");
    const std::string car = test::ReadFile(test::FixturesDir() / "vehicle/templates/Prefabs/Cars/TestCar.json");
    test::WriteFile(assets / "templates/Prefabs/Cars/A.json", R"({"object": {"name": "A"}})");
    // B and C are the test car under new names, while A is a bare object without a controller.
    test::WriteFile(assets / "templates/Prefabs/Cars/B.json", std::regex_replace(car, std::regex("TestCar"), "B"));
    test::WriteFile(assets / "templates/Prefabs/Cars/C.json", std::regex_replace(car, std::regex("TestCar"), "C"));

    // Among the templates that count, B is 0 and C is 1. If A were counted as well, index 1 would
    // give B.
    test::HeadlessGame game({.assets = assets.path(), .scene = "Road", .setPrefs = {"CarIndex=int:1"}});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(1);
    ASSERT_EQ(CarCount(game), 1u);
    EXPECT_EQ(Car(game)->gameObject().name(), "C");
    EXPECT_EQ(Car(game)->transform().position(), platform::Vec3(5.0f, 0.0f, 2.0f));
}

// Calls the button's component directly, without running a frame, so only the stored number is
// tested and no scene change gets in the way.
TEST(NextLevelButton, AdvancesTheStoredLevelWithoutABound) {
    struct Case {
        std::vector<std::string> prefs;
        int stored;
    };
    // A missing index counts as 0 and becomes 1. 9 becomes 10 although no such level exists, since
    // setting up the scene is what brings it back into range. The largest int stays where it is
    // instead of overflowing.
    for (const Case& c : {Case{{}, 1}, Case{{"LevelID=int:0"}, 1}, Case{{"LevelID=int:9"}, 10},
                         Case{{"CurrentScene=text:City", "LevelID=int:2147483647"}, 2147483647}}) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        test::HeadlessGame game({.scene = "City", .setPrefs = c.prefs});
        game.Get<Kelvaro::Game::NextLevelButton>("/Canvas/LevelFinished/Panel/NextButton")->IncreaseLevelIndex();
        EXPECT_EQ(game.prefs().GetInt("LevelID"), c.stored);
    }
}

// A fresh store plays the first level, and NEXT the second.
TEST(NextLevelButton, OnAFreshStoreTheFirstLevelIsFollowedByTheSecond) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(1);
    ASSERT_TRUE(game.Object("/Career/Level1")->activeSelf());
    // Opened by hand in place of a win, because only the button's effect matters here.
    game.Object("/Canvas/LevelFinished")->SetActive(true);
    ASSERT_TRUE(game.Get<platform::Button>("/Canvas/LevelFinished/Panel/NextButton")->Press());
    // The lookup is tested for null first, since it is repeated while the scene is being replaced.
    ASSERT_TRUE(game.RunUntil([&] { return game.Object("/Career/Level2") && game.Object("/Career/Level2")->activeSelf(); }, 3.0));
}

TEST(NextLevelButton, TheFinishWindowsNextButtonPlaysTheNextLevelAndTheLastOneStartsOver) {
    // Starts one before the last level, so two presses cover both the ordinary step and the wrap.
    test::HeadlessGame game({.scene = "City", .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:8"}});
    game.RunFrames(1);
    game.Object("/Canvas/LevelFinished")->SetActive(true);
    ASSERT_TRUE(game.Get<platform::Button>("/Canvas/LevelFinished/Panel/NextButton")->Press());
    EXPECT_EQ(game.prefs().GetInt("LevelID"), 9);
    EXPECT_EQ(game.prefs().GetString("CurrentScene"), "Levels");
    ASSERT_TRUE(game.RunUntil([&] { return game.Object("/Career/Level10") && game.Object("/Career/Level10")->activeSelf(); }, 3.0));

    // Lets the newly loaded scene run before its finish window is opened. The lookups afterwards
    // refer to that scene's objects.
    game.RunFrames(2);
    game.Object("/Canvas/LevelFinished")->SetActive(true);
    ASSERT_TRUE(game.Get<platform::Button>("/Canvas/LevelFinished/Panel/NextButton")->Press());
    // 10 is only stored in passing: setting up the scene finds no such level, plays the first and
    // writes 0 back, as checked at the end.
    EXPECT_EQ(game.prefs().GetInt("LevelID"), 10);
    ASSERT_TRUE(game.RunUntil([&] { return game.Object("/Career/Level1") && game.Object("/Career/Level1")->activeSelf(); }, 3.0));
    EXPECT_EQ(game.prefs().GetInt("LevelID"), 0);
}

// Every level holds what its parking logic needs, and its car starts clear of everything.
TEST(CityLevels, EachLevelIsWiredAndItsCarStartsUntouched) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("level index " + std::to_string(i));
        // A separate game for each level, so the obstacles and touches counted belong to that
        // level's start.
        City city({"CurrentScene=text:Levels", "LevelID=int:" + std::to_string(i)});
        const std::string path = "/Career/Level" + std::to_string(i + 1);
        auto* level = city.game.Get<ParkingLogic>(path);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->levelIndex, i);
        EXPECT_GT(level->timeLimit, 0.0f);
        EXPECT_EQ(level->obstacleTag, "Obstacle");
        // Has to be an ASSERT, because the lines below dereference the bay and both windows.
        ASSERT_TRUE(level->bay && level->touchLabel && level->finishWindow && level->failureWindow);
        // The bay must be the level's own child. A reference to another level's bay would pass the
        // null check above.
        EXPECT_EQ(level->bay->transform().parent(), &city.game.Object(path)->transform());
        EXPECT_FALSE(level->finishWindow->activeSelf());
        EXPECT_FALSE(level->failureWindow->activeSelf());
        const auto obstacles = city.game.scene().FindGameObjectsWithTag("Obstacle");
        // Three touches lose a level, so there must be enough obstacles to lose it on.
        EXPECT_GE(obstacles.size(), 3u);
        for (const platform::GameObject* obstacle : obstacles)
            EXPECT_NE(obstacle->GetComponent<platform::Collider>(), nullptr) << obstacle->Path();

        // Time for the car to drop onto its wheels without any input. A prop or wall placed too
        // close to the spawn point would show up as a touch or a tilted car.
        city.game.RunSeconds(1.5);
        const platform::Transform& car = Car(city.game)->transform();
        EXPECT_EQ(level->touches(), 0);
        EXPECT_EQ(level->result(), LevelResult::Playing);
        EXPECT_GT(car.up().y, 0.98f) << "on its wheels";
        EXPECT_FALSE(level->CarInBay()) << "the bay is to be driven to";
    }
}

// Uses the real controls and physics from start to finish, so it also proves that the first level
// can be won without steering.
TEST(CityLevels, TheFirstLevelIsWonByDrivingStraightIntoTheBay) {
    City city({"CurrentScene=text:Levels", "LevelID=int:0"});
    VehicleController& car = *Car(city.game);
    auto& level = *city.game.Get<ParkingLogic>("/Career/Level1");
    const platform::Transform& bay = level.bay->transform();
    // Full throttle, then the handbrake a few metres short of the bay's middle.
    Pedal(city.game, 1.0f, false);
    // The car's place in the bay's own space: z rises from negative towards 0 at the middle, so
    // the throttle stays on at -20 and is let go just past -9.
    ASSERT_TRUE(city.game.RunUntil([&] { return bay.InverseTransformPoint(car.transform().position()).z > -9.0f; }));
    Pedal(city.game, 0.0f, true);
    // The handbrake stays on while waiting, and ten seconds bound the wait if the car stops
    // outside the bay.
    ASSERT_TRUE(city.game.RunUntil([&] { return level.result() != LevelResult::Playing; }, 10.0));

    EXPECT_EQ(level.result(), LevelResult::Won);
    EXPECT_EQ(level.touches(), 0);
    // The key ends in the level index, so winning level 0 writes "Completed0". The default of 0
    // makes a missing key fail the check.
    EXPECT_EQ(city.game.prefs().GetInt("Completed0", 0), 1);
    city.game.RunFrames(3);  // the finish volume opens the window at the next physics step
    EXPECT_TRUE(city.game.Object("/Canvas/LevelFinished")->activeSelf());
    EXPECT_FALSE(city.game.Object("/Canvas/LevelFailed")->activeSelf());
}

}  // namespace
