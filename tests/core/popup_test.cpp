// Pop-ups and self-disabling buttons.
#include <gtest/gtest.h>

#include "core/popup.h"
#include "support/test_support.h"

namespace {

// Members are built in declaration order: the object comes from the running game and the button
// sits on the object, so keep these three in this order.
struct PopUpTest : ::testing::Test {
    test::HeadlessGame game{{.scene = "Garage"}};
    platform::GameObject& object = game.engine().CreateObject("Button");
    Kelvaro::ExtendedButton& button = object.AddComponent<Kelvaro::ExtendedButton>();
};

TEST_F(PopUpTest, DisableForSecondsCountsRealTimeEvenWhenTheGameIsFrozen) {
    game.engine().time().SetTimeScale(0.0f);
    button.DisableForSeconds(2.0f);
    EXPECT_FALSE(button.interactable);
    // The two runs straddle the end of the wait: 1.9 s is still inside the 2 s, 2.1 s is past it.
    game.RunSeconds(1.9);
    EXPECT_FALSE(button.interactable);
    game.RunSeconds(0.2);
    EXPECT_TRUE(button.interactable);
}

TEST_F(PopUpTest, OverlappingDisablesEachRestoreTheFlagWhenTheyEnd) {
    button.DisableForSeconds(5.0f);
    game.RunSeconds(1.0);
    button.DisableForSeconds(1.0f);
    // The second wait runs from 1 s to 2 s, so 2.1 s is past its end while the first wait still
    // has 2.9 s to go.
    game.RunSeconds(1.1);
    EXPECT_TRUE(button.interactable) << "the second routine ended at 2 s";
    // Switched off by hand, so that only the first wait ending can switch it back on; the next run
    // reaches 5.1 s.
    button.interactable = false;
    game.RunSeconds(3.0);
    EXPECT_TRUE(button.interactable) << "the first routine ended at 5 s";
}

TEST_F(PopUpTest, AButtonHiddenWhileWaitingStaysOffWhenShownAgain) {
    button.DisableForSeconds(1.0f);
    object.SetActive(false);
    // Longer than the 1 s wait, so the wait would have ended while hidden; the extra second after
    // showing proves that it does not resume either.
    game.RunSeconds(2.0);
    object.SetActive(true);
    game.RunSeconds(1.0);
    EXPECT_FALSE(button.interactable);
}

TEST_F(PopUpTest, DisableOnClickLeavesTheButtonOffAfterTheFirstClick) {
    auto& clickable = game.engine().CreateObject("Once");
    // Kept inactive until the flag and the listener are set, because enabling is what adds the
    // button's own click listener.
    clickable.SetActive(false);
    auto& once = clickable.AddComponent<Kelvaro::ExtendedButton>();
    once.DisableOnClick = true;
    int clicks = 0;
    once.AddListener([&] { ++clicks; });
    clickable.SetActive(true);
    EXPECT_TRUE(once.Press());
    EXPECT_FALSE(once.interactable);
    EXPECT_FALSE(once.Press());
    game.RunSeconds(5.0);
    EXPECT_FALSE(once.interactable);
    EXPECT_EQ(clicks, 1);

    clickable.SetActive(false);
    clickable.SetActive(true);
    // The test's own listener plus one from each of the two enablings makes three.
    EXPECT_EQ(once.listenerCount(), 3u) << "each enabling adds one more copy";
}

TEST_F(PopUpTest, AWindowHiddenOnItsFirstFrameOpensOnTheNextShow) {
    auto& windowObject = game.engine().CreateObject("Window");
    struct Window : Kelvaro::PopUp {
        // Start runs within the first frame, so the window hides itself before that frame is over.
        void Start() override { DisablePopUp(); }
    };
    auto& window = windowObject.AddComponent<Window>();
    game.RunFrames(1);
    EXPECT_FALSE(windowObject.activeSelf());
    window.DisablePopUp();
    EXPECT_FALSE(windowObject.activeSelf()) << "hiding a hidden window changes nothing";
    window.EnablePopUp();
    EXPECT_TRUE(windowObject.activeSelf());
}

}  // namespace
