// The play button, the type-of-race window, the levels window with its tiles and the
// settings window, in a headless garage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/events.h"
#include "menu/garage_windows_fixture.h"

namespace {

using Kelvaro::Menu::MenuUIEvents;
using Kelvaro::Menu::LevelsWindow::LevelGUIState;
using test::WindowsGarage;

// Drives the garage's menu windows by pressing buttons and sending on static menu channels, then
// reads back which objects are active, what they show and which prefs were stored. Tests that
// press buttons run one frame first, because the type-of-race window hides and the play button
// subscribes only then. Presses and sends take effect at once, so checks follow them directly,
// except where a tile's first frame or a scene change has to be awaited. The channels outlive a
// garage, so no test keeps two garages alive together.
const std::string kPlay = "/PlayButton";
const std::string kRace = "/TypeOfRaceWindow";
const std::string kLevels = "/LevelsWindow";
const std::string kSettings = "/SettingsWindow";
// Built from kRace and so must stay below it: constants in one source file are initialised from
// top to bottom.
const std::string kProgress = kRace + "/Panel/Progress/Value";

// The keys count from 0 while levels count from 1: a count of 3 gives Completed0 to Completed2,
// which finish levels 1 to 3.
std::vector<std::string> CompletedLevels(int count) {
    std::vector<std::string> prefs;
    for (int i = 0; i < count; ++i) prefs.push_back("Completed" + std::to_string(i) + "=int:1");
    return prefs;
}

// Also works while the window is hidden, which the first test relies on when it reads the text
// after the window has hidden itself.
std::string ProgressText(WindowsGarage& garage) { return garage.Get<platform::Text>(kProgress)->text; }

// Two values are involved: the text set on creation comes from the stored LevelsInProgress, the
// later one from counting the Completed keys again. The stored number is one above the number
// shown, so 4 stored reads as 3/10.
TEST(TypeOfRaceWindow, ShowsTheStoredCountOnCreationAndTheRecountFromItsFirstFrame) {
    struct Case {
        std::vector<std::string> prefs;
        std::string onCreation;  // the enable step shows what the previous recount stored
        std::string afterFirstFrame;
        int stored;
    };
    // In the fourth case the stored 4 gives 3/10 on creation; the recount then finds only
    // Completed0, shows 1/10 and stores 2. In the last case twelve keys are held at ten, so 11 is
    // stored.
    const std::vector<Case> cases = {
        {{}, "0/10", "0/10", 1},
        {CompletedLevels(3), "0/10", "3/10", 4},
        {{"Completed0=int:1", "Completed2=int:1"}, "0/10", "1/10", 2},  // only the leading run counts
        {{"LevelsInProgress=int:4", "Completed0=int:1"}, "3/10", "1/10", 2},
        {CompletedLevels(12), "0/10", "10/10", 11},  // stray keys past the career never show 11/10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        WindowsGarage garage(c.prefs);
        ASSERT_TRUE(garage.game.booted()) << garage.game.err();
        EXPECT_EQ(ProgressText(garage), c.onCreation);
        // The recount happens in this frame, so the creation text has to be read before it.
        garage.game.RunFrames(1);
        EXPECT_EQ(ProgressText(garage), c.afterFirstFrame);
        EXPECT_EQ(garage.game.prefs().GetInt("LevelsInProgress"), c.stored);
        EXPECT_FALSE(garage.Active(kRace)) << "hides itself on its first frame";
    }
}

// The text lags one opening behind the prefs. The first frame stores 2 for one finished level;
// after Completed1 is added, opening still shows 2 - 1 = 1/10 but stores 3, and only the next
// opening shows 2/10.
TEST(TypeOfRaceWindow, OpeningShowsThePreviousRecountThenRecounts) {
    WindowsGarage garage(CompletedLevels(1));
    garage.game.RunFrames(1);
    // Written behind the window's back while it is hidden, so nothing is recounted until the play
    // button opens it.
    garage.game.prefs().SetInt("Completed1", 1);
    ASSERT_TRUE(garage.Press(kPlay));
    EXPECT_TRUE(garage.Active(kRace));
    EXPECT_EQ(ProgressText(garage), "1/10");
    EXPECT_EQ(garage.game.prefs().GetInt("LevelsInProgress"), 3);
    ASSERT_TRUE(garage.Press(kRace + "/Panel/Close"));
    ASSERT_TRUE(garage.Press(kPlay));
    EXPECT_EQ(ProgressText(garage), "2/10");
}

// Walks through both ways out of the type-of-race window, Close and the career button. Either one
// has to bring the play button back.
TEST(GarageWindows, ThePlayButtonGivesWayToTheWindowsAndComesBack) {
    WindowsGarage garage;
    garage.game.RunFrames(1);
    EXPECT_TRUE(garage.Active(kPlay));
    EXPECT_FALSE(garage.Active(kRace));
    EXPECT_FALSE(garage.Active(kLevels));

    ASSERT_TRUE(garage.Press(kPlay));
    EXPECT_TRUE(garage.Active(kRace));
    EXPECT_FALSE(garage.Active(kPlay));
    ASSERT_TRUE(garage.Press(kRace + "/Panel/Close"));
    EXPECT_FALSE(garage.Active(kRace));
    EXPECT_TRUE(garage.Active(kPlay));

    ASSERT_TRUE(garage.Press(kPlay));
    ASSERT_TRUE(garage.Press(kRace + "/Panel/CareerButton"));
    EXPECT_TRUE(garage.Active(kLevels));
    EXPECT_FALSE(garage.Active(kRace));
    EXPECT_TRUE(garage.Active(kPlay)) << "leaving the type-of-race window counts as closing it";
    ASSERT_TRUE(garage.Press(kLevels + "/Panel/Close"));
    EXPECT_FALSE(garage.Active(kLevels));

    // Sent straight on the channel, since the button that normally leads here sits in a window
    // that is closed by now. It works only if hiding the levels window leaves its subscription in
    // place.
    MenuUIEvents::SendLevelsWindowButtonClicked();
    EXPECT_TRUE(garage.Active(kLevels)) << "a hidden window keeps listening";
}

// Two conditions must hold together: the current car is owned and the type-of-race window is
// closed. The table checks ownership read from prefs at start, the second half checks both
// conditions as events change them.
TEST(PlayButton, ShowsOnlyForAnOwnedCarWhileTheTypeOfRaceWindowIsClosed) {
    struct Case {
        std::vector<std::string> prefs;
        bool shown;
    };
    // The garage may open on a car browsed to and never bought; no ownership news comes then.
    const Case cases[] = {{{}, true},
                          {{"CarIndex=int:2"}, false},
                          {{"CarIndex=int:2", "BoughtCar2=int:1"}, true},
                          {{"CarIndex=int:2", "BoughtCar2=int:2"}, false},
                          {{"CarIndex=int:0", "BoughtCar0=int:0"}, true}};
    // Car 2 counts as owned only with a stored 1, so 2 hides the button just as a missing key
    // does. Car 0 is shown even with a stored 0.
    for (const Case& c : cases) {
        WindowsGarage garage(c.prefs);
        garage.game.RunFrames(1);
        EXPECT_EQ(garage.Active(kPlay), c.shown) << ::testing::PrintToString(c.prefs);
    }

    WindowsGarage garage;
    garage.game.RunFrames(1);
    // What the carousel sends for a car not owned, then for an owned one.
    MenuUIEvents::SendOnEndChoosingSpecialCar();
    // From here the car counts as locked, and that has to survive the cancel event below, which on
    // its own would show the button.
    MenuUIEvents::SendOnChoosingCar();
    EXPECT_FALSE(garage.Active(kPlay));
    MenuUIEvents::SendCancelTypeOfRaceButtonClicked();
    EXPECT_FALSE(garage.Active(kPlay)) << "closing a window does not make a locked car playable";
    MenuUIEvents::SendOnEndChoosingSpecialCar();
    MenuUIEvents::SendOnEndChoosingCar();
    EXPECT_TRUE(garage.Active(kPlay));

    // The reverse case: the car is owned, but the window is open, so the end of choosing must not
    // bring the button back. The cancel event then does.
    MenuUIEvents::SendTypeOfRaceButtonClicked();
    MenuUIEvents::SendOnEndChoosingCar();
    EXPECT_FALSE(garage.Active(kPlay)) << "stays behind the open window";
    MenuUIEvents::SendCancelTypeOfRaceButtonClicked();
    EXPECT_TRUE(garage.Active(kPlay));
}

// Subscribes a callback to a static channel for as long as it lives.
class Subscription {
public:
    // Keeps its own callback so that the destructor can hand Unsubscribe the same one. The channel
    // is held by reference and must outlive this object, which a static channel does.
    Subscription(Kelvaro::EventChannel<>& channel, Kelvaro::Callback<void()> callback)
        : _channel(channel), _callback(std::move(callback)) {
        _channel.Subscribe(_callback);
    }
    ~Subscription() { _channel.Unsubscribe(_callback); }
    // A copy would unsubscribe the same callback a second time when destroyed.
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    Kelvaro::EventChannel<>& _channel;
    Kelvaro::Callback<void()> _callback;
};

// Places probes before, between and after the garage's own listeners. The three pairs then read
// as: nothing done yet, window open with the button still shown, button hidden. Moving a
// subscription changes what the probes see.
TEST(TypeOfRaceWindow, OpeningListenersRunInSubscriptionOrder) {
    // What each probe sees when it runs: is the window open, is the play button still shown.
    std::vector<std::pair<bool, bool>> seen;
    // Stays null until the garage is built, because the first probe must subscribe before that.
    // The probe captures the pointer by reference and so sees the later assignment; the channel
    // must not be sent on before then.
    WindowsGarage* garage = nullptr;
    auto probe = [&] { seen.emplace_back(garage->Active(kRace), garage->Active(kPlay)); };
    using Probe = Kelvaro::Callback<void()>;

    const Subscription first(MenuUIEvents::OnTypeOfRaceButtonClicked, Probe::FromFunction(probe));
    WindowsGarage built;  // the window subscribes on creation
    garage = &built;
    const Subscription between(MenuUIEvents::OnTypeOfRaceButtonClicked, Probe::FromFunction(probe));
    built.game.RunFrames(1);  // the play button subscribes on its first frame
    const Subscription last(MenuUIEvents::OnTypeOfRaceButtonClicked, Probe::FromFunction(probe));

    ASSERT_TRUE(built.Press(kPlay));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {true, false}}));
}

// What one tile should show. A locked tile has an empty number but may still have stars.
struct TileLook {
    LevelGUIState state;
    std::string number;
    int stars;
};

TEST(LevelGUI, TilesShowTheirStateNumberAndStars) {
    struct Case {
        std::vector<std::string> prefs;
        std::vector<TileLook> first;  // tiles 1 .. n; the rest are locked with no stars
    };
    const Case cases[] = {
        {{}, {{LevelGUIState::InProgress, "1", 0}}},
        // Level 3 never finished: tile 4 stays locked although finished, tile 5 opens.
        {{"Completed0=int:1", "Star0=int:3", "Completed1=int:1", "Star1=int:2", "Completed3=int:1", "Star3=int:1"},
         {{LevelGUIState::Completed, "1", 3},
          {LevelGUIState::Completed, "2", 2},
          {LevelGUIState::InProgress, "3", 0},
          {LevelGUIState::Locked, "", 1},
          {LevelGUIState::InProgress, "5", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        WindowsGarage garage(c.prefs);
        garage.game.RunFrames(1);
        MenuUIEvents::SendLevelsWindowButtonClicked();
        garage.game.RunFrames(1);  // tiles have their first frame when the window first shows
        const auto tiles = garage.Get<Kelvaro::Menu::LevelsWindow::LevelsWindow>(kLevels)->levels();
        ASSERT_EQ(tiles.size(), 10u);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE("tile " + std::to_string(i + 1));
            const TileLook want = i < c.first.size() ? c.first[i] : TileLook{LevelGUIState::Locked, "", 0};
            const std::string path = kLevels + "/Panel/Grid/Level" + std::to_string(i + 1);
            EXPECT_EQ(tiles[i]->level, static_cast<int>(i + 1));
            EXPECT_EQ(tiles[i]->state, want.state);
            EXPECT_EQ(garage.Get<platform::Text>(path + "/Number")->text, want.number);
            EXPECT_THAT(garage.Get<platform::Image>(path + "/Face")->sprite,
                        ::testing::StartsWith(want.state == LevelGUIState::Locked ? "shape:lock" : "shape:roundedBox"));
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(garage.Get<platform::Image>(path + "/Stars/Star" + std::to_string(s + 1))->sprite,
                          s < want.stars ? "shape:star size:64" : "shape:star size:64 border:5");
        }
    }
}

// With four levels finished, tile 5 is the open one and tile 6 is locked.
TEST(LevelGUI, ATileStoresItsLevelAndStartsTheCareerALockedOneDoesNothing) {
    WindowsGarage garage(CompletedLevels(4));
    garage.game.RunFrames(1);
    ASSERT_TRUE(garage.Press(kPlay));
    ASSERT_TRUE(garage.Press(kRace + "/Panel/CareerButton"));
    garage.game.RunFrames(1);

    // The locked tile's button still takes the press, so the proof that nothing happened lies in
    // the prefs and the scene.
    ASSERT_TRUE(garage.Press(kLevels + "/Panel/Grid/Level6"));
    // Leaves time for a delayed scene change to show itself; checking at once would pass even if
    // one had been started.
    garage.game.RunSeconds(1.5);
    EXPECT_FALSE(garage.game.prefs().HasKey("LevelID"));
    EXPECT_EQ(garage.game.sceneName(), "Garage");

    ASSERT_TRUE(garage.Press(kLevels + "/Panel/Grid/Level5"));
    // The stored id counts from 0, so tile 5 stores 4. It is written on the press itself, before
    // the scene changes.
    EXPECT_EQ(garage.game.prefs().GetInt("LevelID", -1), 4);
    EXPECT_EQ(garage.game.prefs().GetString("CurrentScene"), "Levels");
    EXPECT_TRUE(garage.game.RunUntil([&] { return garage.game.sceneName() == "City"; }, 3.0));
}

TEST(TypeOfRaceWindow, FreeDriveLeavesForTheCityAndTheGarageLeavesNoListenersBehind) {
    // Starts from the career value so that the change to City below is a visible write.
    WindowsGarage garage({"CurrentScene=text:Levels"});
    garage.game.RunFrames(1);
    ASSERT_TRUE(garage.Press(kPlay));
    ASSERT_TRUE(garage.Press(kRace + "/Panel/FreeDriveButton"));
    EXPECT_EQ(garage.game.prefs().GetString("CurrentScene"), "City");
    // The garage unloads with the window open, so its last hide runs during the unload.
    ASSERT_TRUE(garage.game.RunUntil([&] { return garage.game.sceneName() == "City"; }, 3.0));
    // The fixture is still alive here, so the zero counts come from unloading the scene and not
    // from destroying the game. A listener left behind would be called by a later send after its
    // garage is gone.
    for (const auto* channel : {&MenuUIEvents::OnTypeOfRaceButtonClicked, &MenuUIEvents::OnCancelTypeOfRaceButtonClicked,
                                &MenuUIEvents::OnLevelsWindowButtonClicked, &MenuUIEvents::OnChoosingCar,
                                &MenuUIEvents::OnEndChoosingCar, &MenuUIEvents::OnShowCanvasSelection})
        EXPECT_EQ(channel->ListenerCount(), 0u);
    EXPECT_EQ(MenuUIEvents::OnStarChanged.ListenerCount(), 0u);
}

// Unlike the type-of-race window, this one must be hidden before a frame has run. Opening and
// closing are each tried by button and by channel, in turn, so every step changes the state it
// checks.
TEST(CanvasSelection, HidesOnCreationAndFollowsItsButtonsAndChannels) {
    WindowsGarage garage;
    EXPECT_FALSE(garage.Active(kSettings)) << "hidden before any first frame";
    garage.game.RunFrames(1);
    ASSERT_TRUE(garage.Press("/SettingsButton"));
    EXPECT_TRUE(garage.Active(kSettings));
    MenuUIEvents::SendCancelCanvasSelectionButtonClicked();
    EXPECT_FALSE(garage.Active(kSettings));
    MenuUIEvents::SendShowCanvasSelection();
    EXPECT_TRUE(garage.Active(kSettings));
    ASSERT_TRUE(garage.Press(kSettings + "/Panel/Close"));
    EXPECT_FALSE(garage.Active(kSettings));
    MenuUIEvents::SendCanvasSelectionButtonClicked();
    EXPECT_TRUE(garage.Active(kSettings));
}

// The first launch stores the sound on, so the first drive is heard; a choice made stays.
TEST(CanvasSelection, AFirstLaunchStoresTheSoundOnAndAStoredChoiceStays) {
    for (const auto& [prefs, stored] : {std::pair{std::vector<std::string>{}, 3},
                                        std::pair{std::vector<std::string>{"AmbientSound=int:0"}, 0}}) {
        WindowsGarage garage(prefs);
        garage.game.RunFrames(1);
        EXPECT_EQ(garage.game.prefs().GetInt("AmbientSound", -1), stored);
    }
}

TEST(CanvasSelection, TheSettingsButtonsWriteTheDrivingSwitches) {
    WindowsGarage garage;
    garage.game.RunFrames(1);
    ASSERT_TRUE(garage.Press("/SettingsButton"));
    struct Case {
        std::string button;
        std::string key;
        int value;
    };
    const Case cases[] = {{"Sound/On", "AmbientSound", 3},   {"Sound/Off", "AmbientSound", 0},
                          {"LightShafts/On", "Shaft", 3},    {"LightShafts/Off", "Shaft", 0},
                          {"Controls/Arrows", "ControlType", 1}, {"Controls/Keys", "ControlType", 3},
                          {"Controls/Steer", "ControlType", 0}};
    for (const Case& c : cases) {
        // None of the expected values is -1, so a button that writes nothing fails, including
        // those that store 0.
        garage.game.prefs().SetInt(c.key, -1);
        ASSERT_TRUE(garage.Press(kSettings + "/Panel/" + c.button)) << c.button;
        EXPECT_EQ(garage.game.prefs().GetInt(c.key), c.value) << c.button;
    }
}

}  // namespace
