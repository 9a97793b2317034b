// The README's recipes for adding a scene, a car, a level and a prop, followed step by step on
// a copy of the game's assets, then played: what an engineer joining the project would do.
#include <filesystem>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/car_selection.h"
#include "core/events.h"
#include "menu/window_state.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/autopilot.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::vehicle::LevelResult;
using platform::vehicle::VehicleController;

// A copy of the game's assets to follow a recipe in.
struct AssetsCopy {
    // Must stay above root, whose path is made from it. Each AssetsCopy has its own directory, so
    // a test can change the files without touching the game's assets or another test's copy.
    test::TempDir dir;
    fs::path root = dir / "assets";
    AssetsCopy() { fs::copy(test::AssetsDir(), root, fs::copy_options::recursive); }

    // Throws if the file is not valid JSON, which fails the test at that point.
    json Read(const std::string& file) const { return json::parse(test::ReadFile(root / file)); }
    void Write(const std::string& file, const json& doc) const { test::WriteFile(root / file, doc.dump(1)); }
    // Runs the game's own scene check as a separate process. A failure is recorded with the error
    // output and also returned, so that a caller can stop with ASSERT_TRUE before it plays broken
    // assets.
    bool Checks() const {
        const test::ProcessResult check = test::RunGame({"--check-scenes", "--assets", root.string()});
        EXPECT_EQ(check.status, 0) << check.err;
        return check.status == 0;
    }
};

// Returns a pointer into the document itself, so changes made through it end up in what is written
// later. It holds only until the children array is resized. A node without children gives null,
// because operator[] adds a null entry and the loop over it runs zero times.
json* Child(json& node, const std::string& name) {
    for (json& child : node["children"])
        if (child.value("name", "") == name) return &child;
    return nullptr;
}

// The same lookup among the scene's top-level objects, with the same limit on how long the pointer
// holds.
json* Group(json& scene, const std::string& name) {
    for (json& object : scene["objects"])
        if (object.value("name", "") == name) return &object;
    return nullptr;
}

// A missing button is recorded as a failure here, but one that refuses the press only returns
// false, so callers wrap the call in ASSERT_TRUE.
bool Press(test::HeadlessGame& game, const std::string& path) {
    auto* button = game.Get<platform::Button>(path);
    EXPECT_TRUE(button) << path;
    return button && button->Press();
}

TEST(Recipes, ANewSceneIsListedCheckedAndLeftByItsButton) {
    AssetsCopy assets;
    // The button's click is bound to the LoadSceneButton on the same object, whose _sceneName says
    // where Load goes.
    assets.Write("scenes/Workshop.json", json::parse(R"({"objects": [
        {"name": "Main Camera", "position": [0, 2, -6], "components": [{"type": "Camera"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Back", "components": [{"type": "RectTransform", "sizeDelta": [300, 100]}, {"type": "Image"},
            {"type": "LoadSceneButton", "_sceneName": "Garage"},
            {"type": "Button", "onClick": [{"target": "/Canvas/Back", "component": "LoadSceneButton", "operation": "Load"}]}]}]},
        {"template": "UI/SceneTransition"}]})"));
    json build = assets.Read("scenes/build.json");
    // A scene is loaded by name only if the build list has it, so the file alone would not be
    // enough.
    build["scenes"].push_back("Workshop");
    assets.Write("scenes/build.json", build);
    ASSERT_TRUE(assets.Checks());

    test::HeadlessGame game({.assets = assets.root, .scene = "Workshop"});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(2);
    EXPECT_EQ(game.sceneName(), "Workshop");
    ASSERT_TRUE(Press(game, "/Canvas/Back"));
    EXPECT_TRUE(game.RunUntil([&] { return game.sceneName() == "Garage"; }, 3.0));
}

// A seventh car, "6_Roadster", made from the coupe; bought in the garage and driven in the city.
TEST(Recipes, ASeventhCarIsSoldInTheGarageAndDrivesInTheCity) {
    AssetsCopy assets;
    const std::string cars = "templates/Prefabs/Cars/";
    std::string text = test::ReadFile(assets.root / (cars + "1_Coupe.json"));
    // The search goes on from the place just replaced. It ends because "Roadster" does not contain
    // "Coupe"; the 5 is the length of the word taken out.
    for (std::size_t at = text.find("Coupe"); at != std::string::npos; at = text.find("Coupe", at))
        text.replace(at, 5, "Roadster");
    json car = json::parse(text);
    // The new car is appended to a catalogue of six, counted from 0, so its index and its car
    // number are both 6. The purchase is stored under the same number, as BoughtCar6.
    for (json& component : car["object"]["components"]) {
        if (component["type"] == "CarLoad") component["_index"] = 6;
        if (component["type"] == "ColorLoader") component["carNumber"] = 6;
        if (component["type"] == "ColorLoader") component["paint"] = "#0f7b6c";
    }
    assets.Write(cars + "6_Roadster.json", car);
    json garageScene = assets.Read("scenes/Garage.json");
    // A reference into garageScene, so the push_back below changes the document that is written.
    // It counts on the component with _carsData being the first one on the Garage object.
    json& catalogue = (*Group(garageScene, "Garage"))["components"][0]["_carsData"];
    catalogue.push_back({{"Prefab", "Prefabs/Cars/6_Roadster"}, {"Price", 9000}, {"Name", "Roadster"}});
    assets.Write("scenes/Garage.json", garageScene);
    ASSERT_TRUE(assets.Checks());

    // Enough for the price of 9000, with 1000 left over to check afterwards.
    test::HeadlessGame game({.assets = assets.root, .scene = "Garage", .setPrefs = {"Dollars=int:10000"}});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(2);
    auto& carousel = *game.Get<Kelvaro::Menu::CarSelection>("/Garage");
    EXPECT_EQ(game.Object("/Canvas/CarDots")->transform().childCount(), 7u) << "a dot for each car";
    EXPECT_EQ(carousel.IndexOf(Kelvaro::Menu::CarRole::Special), 5) << "the special car stays the Supercar";
    EXPECT_EQ(carousel.IndexOf(Kelvaro::Menu::CarRole::Offer), 4) << "and the offer car the SUV";
    ASSERT_TRUE(Press(game, "/Canvas/LeftArrow")) << "the carousel wraps round to the last car";
    game.RunFrames(1);
    EXPECT_EQ(game.Get<platform::Text>("/Canvas/CarName")->text, "Roadster");
    // Buying takes two steps, the lock's button and then the dialog's confirmation, with a frame
    // run after each. The money and the ownership are read only after the second.
    ASSERT_TRUE(Press(game, "/Canvas/Lock/BuyButton"));
    game.RunFrames(1);
    ASSERT_TRUE(Press(game, "/Canvas/PurchaseDialog/Panel/ConfirmButton"));
    game.RunFrames(1);
    EXPECT_EQ(game.prefs().GetInt("BoughtCar6", 0), 1);
    EXPECT_EQ(game.prefs().GetInt("Dollars", 0), 1000);

    ASSERT_TRUE(Press(game, "/Canvas/Windows/PlayButton"));
    ASSERT_TRUE(Press(game, "/Canvas/Windows/TypeOfRaceWindow/Panel/FreeDriveButton"));
    ASSERT_TRUE(game.RunUntil([&] { return game.sceneName() == "City"; }, 3.0));
    game.RunFrames(2);
    VehicleController* driven = VehicleController::FindFirst(game.scene());
    ASSERT_TRUE(driven);
    EXPECT_EQ(driven->gameObject().name(), "Roadster");
    const platform::Vec3 start = driven->transform().position();
    // Holds the throttle as a player would, through the input subsystem, so the scene's own
    // controls have to pass it on to the car.
    game.engine().subsystem<platform::Input>()->ForceAxis("Vertical", 1.0f);
    game.RunSeconds(2.0);
    EXPECT_GT(driven->SpeedKmh(), 10.0f);
    EXPECT_GT(glm::distance(driven->transform().position(), start), 2.0f);
}

// The career in a copy whose level 1 is laid out anew: another bay, spawn point and cones.
struct NewLevelOne {
    // The order counts: city is read from assets, and level refers to a node inside city. A copy
    // of this struct would still refer to the first one's city. Tests keep it alive longer than
    // the game, which plays from its directory.
    AssetsCopy assets;
    json city = assets.Read("scenes/City.json");
    json& level = *Child(*Group(city, "Career"), "Level1");

    NewLevelOne() {
        // Bay and spawn are relative to the level, with the spawn 20 m behind its origin. The
        // cones at x 0.6 and 5.4 stand 2.4 m to either side of the bay's centre at x 3, clear of
        // its half width of 1.6 m.
        level["parameters"] = {{"size", {3.2, 6.4}}, {"bay", {3, 12}}, {"spawn", {0, -20}}};
        level["children"] = json::parse(R"([
            {"name": "Route", "children": [{"name": "Drive", "position": [0, 0, -4]},
                                           {"name": "Drive", "position": [3, 0, 6]},
                                           {"name": "Drive", "position": [3, 0, 12]}]},
            {"template": "Prefabs/Props/Cone", "name": "Cone0", "position": [0.6, 0, 14]},
            {"template": "Prefabs/Props/Cone", "name": "Cone1", "position": [5.4, 0, 14]}])");
    }
    // Writes the city and says how to play its level 1.
    test::GameSetup Save() {
        // Only what has been changed in `city` by now reaches the file, so a test makes its own
        // edits to the level before it calls this.
        assets.Write("scenes/City.json", city);
        EXPECT_TRUE(assets.Checks());
        // Level ids count from 0, so LevelID 0 is Level1.
        return {.assets = assets.root, .scene = "City", .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:0"}};
    }
};

TEST(Recipes, AReplacedLevelLayoutIsWonByTheAutopilot) {
    NewLevelOne career;
    test::HeadlessGame game(career.Save());
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(2);
    const platform::Vec3 bay = game.Object("/Career/Level1/Bay")->transform().position();
    EXPECT_NEAR(bay.x, 3.0f, 1e-3f);
    // The level stands at z 45 in the city, and the bay lies 12 m further on.
    EXPECT_NEAR(bay.z, 45.0f + 12.0f, 1e-3f);
    EXPECT_EQ(test::DriveLevel(game.engine(), [&] { game.RunFrames(1); }, 60.0), LevelResult::Won);
}

// A crate, made by the prop recipe and placed in the car's way, counts as a touch.
TEST(Recipes, ANewPropStandsInALevelAndCountsAsATouch) {
    NewLevelOne career;
    // At a scale of 0.1 the 12-unit box is a cube of 1.2 m, and its centre at height 6 comes to
    // 0.6 m, so it rests on the ground. The collider and the mesh use the same numbers and have to
    // be changed together.
    career.assets.Write("templates/Prefabs/Props/Crate.json", json::parse(R"({"object":
        {"name": "Crate", "tag": "Obstacle", "scale": [0.1, 0.1, 0.1], "components": [
          {"type": "BoxCollider", "size": [12, 12, 12], "center": [0, 6, 0]},
          {"type": "AudioSource", "playOnAwake": false, "spatialBlend": 1},
          {"type": "ParticleSystem", "burst": 10},
          {"type": "Kelvaro::Game::CollidableObject", "_sounds": ["synth:impact seconds=0.4 frequency=90 seed=31"]}],
         "children": [{"name": "Body", "position": [0, 6, 0], "components": [
           {"type": "MeshRenderer", "isStatic": true, "mesh": {"shape": "box", "size": [12, 12, 12]}, "materials": [{"color": "#a0522d"}]}]}]}})"));
    // 8 m ahead of the spawn point at z -20, on the straight line to the route's first point at z
    // -4.
    career.level["children"].push_back(json::parse(R"({"template": "Prefabs/Props/Crate", "name": "Crate0", "position": [0, 0, -12]})"));
    test::HeadlessGame game(career.Save());
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunFrames(2);
    ASSERT_TRUE(game.Object("/Career/Level1/Crate0"));
    // The autopilot serves only to find the level's logic here; the car is driven by the axis
    // below, straight ahead.
    auto* logic = test::Autopilot(game.engine()).level();
    ASSERT_TRUE(logic);
    game.engine().subsystem<platform::Input>()->ForceAxis("Vertical", 0.6f);
    EXPECT_TRUE(game.RunUntil([&] { return logic->touches() > 0; }, 4.0)) << "the car ran into the crate";
    // RunUntil stops on the first frame with a touch, so this checks that one hit is not counted
    // twice.
    EXPECT_EQ(logic->touches(), 1);
}

// The career has MaxLevels levels, a garage tile each: --check-scenes says so of a city with
// another number of them, or with a level out of its place.
TEST(Recipes, CheckScenesSaysWhenTheCareerAndMaxLevelsDisagree) {
    struct Case {
        const char* what;
        std::function<void(json& career)> change;
        std::string message;
    };
    // The eleventh level is a copy of the tenth. In the last case Level2 comes first but keeps its
    // levelIndex of 1; the message counts places from 1 and indexes from 0, hence "level 1" and
    // "must be 0".
    const Case cases[] = {
        {"an eleventh level", [](json& career) { career["children"].push_back(career["children"][9]); },
         "/Career: the career has 11 levels but the game MaxLevels = 10"},
        {"a level missing", [](json& career) { career["children"].erase(career["children"].end() - 1); },
         "/Career: the career has 9 levels but the game MaxLevels = 10"},
        {"two levels swapped", [](json& career) { std::swap(career["children"][0], career["children"][1]); },
         "/Career: Level2 is level 1 but its levelIndex is 1 (it must be 0)"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes do not add up.
        AssetsCopy assets;
        json city = assets.Read("scenes/City.json");
        c.change(*Group(city, "Career"));
        assets.Write("scenes/City.json", city);
        // Run directly and not through Checks, which would fail on a nonzero status; here only the
        // warning matters, on whichever stream it is printed.
        const test::ProcessResult check = test::RunGame({"--check-scenes", "--assets", assets.root.string()});
        EXPECT_THAT(check.out + check.err, ::testing::HasSubstr("City.json: warning: " + c.message)) << c.what;
    }
}

}  // namespace
