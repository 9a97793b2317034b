// The rate prompt in a headless garage: the pop-up's decision at creation, the stars, the
// rate button and the links it may open.
#include <gtest/gtest.h>

#include "menu/garage_windows_fixture.h"
#include "core/popup.h"
#include "menu/rate_prompt.h"
#include "platform/base/application.h"
#include "platform/runtime/templates.h"

namespace {

using test::WindowsGarage;

// The fixture's Get, Press and Active take paths that start at the windows themselves. Paths
// handed to garage.game start at /Canvas instead, so the two kinds cannot be swapped.
const std::string kPopUp = "/RatePopUp";
const std::string kStars = kPopUp + "/Panel/Stars";
const std::string kRate = kPopUp + "/Panel/RateButton";
const std::string kMainButton = "/RateUsButton";
// The star tests compare sprite strings exactly, so these two must match, letter for letter, what
// the stars set.
const std::string kOutline = "shape:star size:128 border:8";
const std::string kFilled = "shape:star size:128";

std::string StarPath(int n) { return kStars + "/Star" + std::to_string(n); }

// The third garage visit (two returns from a drive), right after a three-star career win.
const std::vector<std::string> kGoodMoment = {"IsFirstLaunch=int:2", "CurrentScene=text:Levels", "LevelID=int:4",
                                              "Star4=int:3"};

// Takes its own copy, so kGoodMoment stays as it is for the next row. An extra entry may repeat a
// key: With(kGoodMoment, "Star4=int:2") lists Star4 as 3 and then 2, and the row expects the later
// 2 to count.
std::vector<std::string> With(std::vector<std::string> prefs, const std::string& extra) {
    prefs.push_back(extra);
    return prefs;
}

// Each row after the first two changes or adds one pref of the good moment, so a failure points at
// one condition. For countlounch only 0 or a missing key leaves the offer open, and even -1 closes
// it. IsFirstLaunch has a lower bound but no upper one: 1 is too early, 2 and 9 both pass.
TEST(RatePopUp, OfferedOnlyAfterAGoodMomentAndUntilAnswered) {
    struct Case {
        std::string what;
        std::vector<std::string> prefs;
        bool shown;
    };
    const Case cases[] = {
        {"first launch", {}, false},
        {"good moment", kGoodMoment, true},
        {"countlounch 0", With(kGoodMoment, "countlounch=int:0"), true},
        {"already answered", With(kGoodMoment, "countlounch=int:1"), false},
        {"any other countlounch", With(kGoodMoment, "countlounch=int:-1"), false},
        {"second visit", With(kGoodMoment, "IsFirstLaunch=int:1"), false},
        {"later visits", With(kGoodMoment, "IsFirstLaunch=int:9"), true},
        {"two stars", With(kGoodMoment, "Star4=int:2"), false},
        {"another level played", With(kGoodMoment, "LevelID=int:5"), false},
        {"after free driving", With(kGoodMoment, "CurrentScene=text:City"), false},
    };
    // The decision falls when the garage is created, so each row needs a new one.
    for (const Case& c : cases) {
        WindowsGarage garage(c.prefs);
        // Checked before any frame has run, so a pop-up that appears and is hidden again by the
        // first frame fails too.
        EXPECT_EQ(garage.Active(kPopUp), c.shown) << "on creation, " << c.what;
        garage.game.RunFrames(1);
        EXPECT_EQ(garage.Active(kPopUp), c.shown) << c.what;
        // An offer made on arrival leaves the main button active. Only opening the pop-up through
        // that button hides it, as a later test shows.
        EXPECT_TRUE(garage.Active(kMainButton)) << c.what;
    }
}

TEST(RatePopUp, RatingOrClosingRecordsTheAnswerButBrowsingAwayDoesNot) {
    for (const std::string& button : {kPopUp + "/Panel/Close", kRate}) {
        WindowsGarage garage(kGoodMoment);
        garage.game.RunFrames(1);
        ASSERT_TRUE(garage.Press(button));
        // The default of 0 differs from the expected 1, so a press that stores nothing fails.
        EXPECT_EQ(garage.game.prefs().GetInt("countlounch", 0), 1) << button;
    }
    WindowsGarage garage(kGoodMoment);
    garage.game.RunFrames(1);
    ASSERT_TRUE(garage.Get<Kelvaro::PopUp>(kPopUp));
    // Hides the pop-up directly, without a press on Close or the rate button, the two ways that
    // count as an answer.
    garage.Get<Kelvaro::PopUp>(kPopUp)->DisablePopUp();
    EXPECT_FALSE(garage.Active(kPopUp));
    // HasKey and not GetInt, because a stored 0 would read the same as no entry.
    EXPECT_FALSE(garage.game.prefs().HasKey("countlounch")) << "hidden without an answer";
}

TEST(RatePopUp, EveryHideGivesTheGarageItsMainButtonBack) {
    // With no prefs the pop-up is not offered, so the main button alone brings it up.
    WindowsGarage garage;
    garage.game.RunFrames(1);
    EXPECT_FALSE(garage.Active(kPopUp));
    ASSERT_TRUE(garage.Press(kMainButton));
    EXPECT_TRUE(garage.Active(kPopUp)) << "the main button offers it at any time";
    EXPECT_FALSE(garage.Active(kMainButton));
    ASSERT_TRUE(garage.Press(kPopUp + "/Panel/Close"));
    EXPECT_FALSE(garage.Active(kPopUp));
    EXPECT_TRUE(garage.Active(kMainButton));
    // A second round, because the button must come back after every hide and must still open the
    // pop-up once it has been closed.
    ASSERT_TRUE(garage.Press(kMainButton));
    ASSERT_TRUE(garage.Press(kPopUp + "/Panel/Close"));
    EXPECT_TRUE(garage.Active(kMainButton));
}

TEST(Star, StartsUnselectedAndTheLatestChoiceWins) {
    WindowsGarage garage(kGoodMoment);
    // Filled by hand before the first frame, so the loop below passes only if the stars reset
    // themselves on start and do not just keep the sprite they were made with.
    garage.Get<platform::Image>(StarPath(4))->sprite = kFilled;
    garage.game.RunFrames(1);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(garage.Get<platform::Image>(StarPath(n))->sprite, kOutline) << n;

    auto* rate = garage.Get<Kelvaro::Menu::RateButton>(kRate);
    // Four and then two, so that the second choice has to take stars away: with 2 chosen, stars 3
    // and 4 go back to the outline.
    for (int chosen : {4, 2}) {
        ASSERT_TRUE(garage.Press(StarPath(chosen)));
        EXPECT_EQ(rate->stars(), chosen);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(garage.Get<platform::Image>(StarPath(n))->sprite, n <= chosen ? kFilled : kOutline) << chosen << " " << n;
    }
}

TEST(RateButton, OpensTheStorePageOfThisApplicationWhateverTheStars) {
    WindowsGarage garage(kGoodMoment);
    garage.game.RunFrames(1);
    // A reference to the running application, so each later openedUrls() call sees the links
    // opened since.
    const platform::Application& app = garage.game.engine().app();
    EXPECT_TRUE(app.openedUrls().empty()) << "nothing opens by itself";
    const std::string page = "market://details?id=" + app.identifier();

    ASSERT_TRUE(garage.Press(kRate));
    EXPECT_EQ(app.openedUrls(), std::vector<std::string>{page}) << "no star chosen";
    EXPECT_FALSE(garage.Active(kPopUp));

    // Rating has hidden the pop-up, so it has to be opened again before a star can be pressed.
    ASSERT_TRUE(garage.Press(kMainButton));
    ASSERT_TRUE(garage.Press(StarPath(1)));
    ASSERT_TRUE(garage.Press(kRate));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{page, page}));
}

// The scheme alone does not decide: the row with a semicolon and spaces starts with https and
// still must not open. An empty link opens nothing.
TEST(LinkButton, OpensOnlyWebAndStoreLinks) {
    WindowsGarage garage;
    struct Case {
        std::string link;
        bool opens;
    };
    const Case cases[] = {{"https://kelvaro.example/parking", true},
                          {"market://details?id=com.example.game", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"https://kelvaro.example/a; rm -rf ~", false},
                          {"", false}};
    for (const Case& c : cases) {
        const platform::ObjectTemplate source(
            "Link", "link.json", {{"name", "Link"}, {"components", {{{"type", "Kelvaro::Menu::LinkButton"}, {"_link", c.link}}}}});
        platform::GameObject& object = garage.game.engine().Instantiate(source);
        // All rows share one garage and its list of opened links grows, so each row is measured
        // against the count just before its own Open().
        const std::size_t before = garage.game.engine().app().openedUrls().size();
        object.GetComponent<Kelvaro::Menu::LinkButton>()->Open();
        const auto& opened = garage.game.engine().app().openedUrls();
        EXPECT_EQ(opened.size(), before + (c.opens ? 1 : 0)) << c.link;
        // The EXPECT above lets the test run on after a failure, and back() on an empty list is
        // undefined.
        if (c.opens && !opened.empty()) {
            EXPECT_EQ(opened.back(), c.link);
        }
    }
}

}  // namespace
