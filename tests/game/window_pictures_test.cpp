// Pictures of the game's windows at each screen shape we ship for, each reached as a player
// reaches it: the garage's settings, rating and purchase windows, the levels window with some
// levels won, and in a career level the leave dialog, the finish window after a win and the
// failure window after the level ran out of time. The picture must show each
// window whole, inside the safe area, with nothing over it, its buttons and stars drawn and its
// labels readable on it.
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/screen_pictures.h"
#include "support/test_support.h"

namespace {

nlohmann::json* Child(nlohmann::json& objects, const std::string& name) {
    for (nlohmann::json& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

// The game's assets, but level 1's car starts at rest in its bay: the level's own rules then
// win it a moment later, as they do for a player who parked there.
std::filesystem::path ParkedAssets(const test::TempDir& dir) {
    nlohmann::json city = nlohmann::json::parse(test::ReadFile(test::AssetsDir() / "scenes" / "City.json"));
    nlohmann::json* career = Child(city["objects"], "Career");
    nlohmann::json* level = career ? Child((*career)["children"], "Level1") : nullptr;
    const bool placed = level && level->contains("parameters") && (*level)["parameters"].contains("bay");
    EXPECT_TRUE(placed) << "level 1 is a placed parking bay";
    if (placed) (*level)["parameters"]["spawn"] = (*level)["parameters"]["bay"];
    return test::AssetsWithScene(dir, "City.json", city.dump());
}

struct Star {
    std::string path;
    bool filled;
};

struct Window {
    const char* name;
    std::string scene;
    std::vector<std::string> prefs;
    std::string script;
    bool parked;     // level 1 starts in its bay
    double at;       // game time of the picture
    double seconds;  // real time of the run
    std::string panel;
    std::vector<std::string> buttons;
    std::vector<Star> stars;
};

// The test's name in gtest's lists, not its bytes.
void PrintTo(const Window& w, std::ostream* out) { *out << w.name; }

const std::string kSettings = "/Canvas/Windows/SettingsWindow/Panel";
const std::string kRate = "/Canvas/Windows/RatePopUp/Panel";
const std::string kPurchase = "/Canvas/PurchaseDialog/Panel";
const std::string kLeave = "/Canvas/LeaveDialog/Panel";
const std::string kLevels = "/Canvas/Windows/LevelsWindow/Panel";
const std::string kFinished = "/Canvas/LevelFinished/Panel";
const std::string kFailed = "/Canvas/LevelFailed/Panel";

std::vector<Star> TileStars(int level, int earned) {
    std::vector<Star> stars;
    for (int s = 1; s <= 3; ++s)
        stars.push_back({kLevels + "/Grid/Level" + std::to_string(level) + "/Stars/Star" + std::to_string(s), s <= earned});
    return stars;
}

const Window kWindows[] = {
    // On a fresh install: the switches in effect filled.
    {"settings",
     "Garage",
     {},
     "0.5 click /Canvas/Windows/SettingsButton\n",
     false,
     0.7,
     0.8,
     kSettings,
     {kSettings + "/Close", kSettings + "/Sound/On", kSettings + "/LightShafts/Off", kSettings + "/Controls/Steer",
      kSettings + "/Ghost/On", kSettings + "/Music/Low", kSettings + "/Effects/Full"},
     {}},
    {"rate", "Garage", {}, "0.3 click /Canvas/Windows/RateUsButton\n", false, 0.5, 0.6, kRate,
     {kRate + "/Close", kRate + "/RateButton"}, {}},
    // Buying the next car.
    {"purchase", "Garage", {}, "0.3 click /Canvas/RightArrow\n0.5 click /Canvas/Lock/BuyButton\n", false, 0.7, 0.8,
     kPurchase, {kPurchase + "/ConfirmButton", kPurchase + "/CancelButton"}, {}},
    // Opened in the first second, before the garage's banner has loaded; the picture comes after.
    {"levels",
     "Garage",
     {"Completed0=int:1", "Star0=int:3", "Completed1=int:1", "Star1=int:1"},
     "0.5 click /Canvas/Windows/PlayButton\n0.9 click /Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton\n",
     false,
     1.5,
     1.7,
     kLevels,
     {kLevels + "/Close", kLevels + "/Grid/Level1", kLevels + "/Grid/Level3", kLevels + "/Grid/Level10"},
     [] {
         std::vector<Star> stars = TileStars(1, 3);
         for (const Star& s : TileStars(2, 1)) stars.push_back(s);
         for (const Star& s : TileStars(10, 0)) stars.push_back(s);
         return stars;
     }()},
    {"finished",
     "City",
     {"CurrentScene=text:Levels", "LevelID=int:0", "ControlsHintSeen=int:1"},
     "",
     true,
     1.3,
     1.4,
     kFinished,
     {kFinished + "/NextButton", kFinished + "/RetryButton", kFinished + "/GarageButton"},
     {{kFinished + "/Stars/Star1", true}, {kFinished + "/Stars/Star2", true}, {kFinished + "/Stars/Star3", true}}},
    // The pause button in a career level.
    {"leave", "City", {"CurrentScene=text:Levels", "LevelID=int:0", "ControlsHintSeen=int:1"}, "0.3 click /DrivingControls/PauseButton\n", false,
     0.5, 0.6, kLeave, {kLeave + "/LeaveButton", kLeave + "/CancelButton"}, {}},
    // Level 2 run out of time at thirty times the speed.
    {"failed",
     "City",
     {"CurrentScene=text:Levels", "LevelID=int:1"},
     "0.1 timescale 30\n1.2 timescale 1\n",
     false,
     33.5,
     1.7,
     kFailed,
     {kFailed + "/RetryButton", kFailed + "/GarageButton"},
     {}},
};

class PictureWindows : public ::testing::TestWithParam<Window> {};

TEST_P(PictureWindows, ShowWholeClearAndReadableAtEveryShape) {
    const Window& w = GetParam();
    test::TempDir dir;
    const std::filesystem::path assets = w.parked ? ParkedAssets(dir) : test::AssetsDir();
    // The same run in-process, for where the layout puts each part: the game plays the same
    // whatever the screen's shape, so one run serves them all.
    test::HeadlessGame game({.assets = assets, .scene = w.scene, .setPrefs = w.prefs, .input = w.script});
    ASSERT_TRUE(game.RunUntil([&] { return game.engine().time().time() >= w.at; }, w.at + 1.0));
    for (const test::ScreenShape& shape : test::kScreenShapes) {
        SCOPED_TRACE(shape.name);
        std::vector<std::string> args{"--scene", w.scene, "--assets", assets.string(), "--seconds",
                                      std::to_string(w.seconds)};
        for (const std::string& p : w.prefs) args.insert(args.end(), {"--set-pref", p});
        const auto shots = test::Shoot(shape, args, {w.at}, w.script);
        if (shots.size() != 1) GTEST_SKIP() << "no GL context on this machine";

        game.engine().app().SetSafeInsets(shape.insets);
        const test::SeenWindow window = test::SeenWindowOf(game.scene(), shape.size, w.panel);
        test::ExpectWindowShows(shots[0], window, shape);
        const auto seen = test::SeenImages(game.scene(), shape.size);
        for (const std::string& button : w.buttons) EXPECT_TRUE(test::Shows(shots[0], seen, button));
        // Every star shows; a lit one is filled to its middle, an unlit one only outlined.
        for (const Star& star : w.stars) {
            const test::SeenPart* part = window.Find(star.path);
            ASSERT_TRUE(part) << star.path << " is not laid out";
            const platform::UiRect& r = part->rect;
            const platform::UiRect middle{r.x + r.width * 0.4f, r.y + r.height * 0.45f, r.width * 0.2f, r.height * 0.2f};
            EXPECT_GT(test::Coverage(shots[0], r, part->colour), 0.15f) << star.path;
            const float filled = test::Coverage(shots[0], middle, part->colour);
            EXPECT_TRUE(star.filled ? filled > 0.9f : filled < 0.1f) << star.path << " is " << filled << " filled";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PictureWindows, ::testing::ValuesIn(kWindows),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
