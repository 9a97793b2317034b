// The garage's side of the city coins: the special car won with every coin, and what its lock
// says until then.
#include <gtest/gtest.h>

#include "city/city.h"
#include "platform/physics/components/collider.h"
#include "support/test_support.h"

namespace {

using Kelvaro::City::CoinPrize;
using Kelvaro::Menu::CarSelection;

// Starts the garage scene with the given saved preferences and runs two frames, so the tests see
// the state after the scene has opened.
struct Garage {
    explicit Garage(std::vector<std::string> prefs) : game({.scene = "Garage", .setPrefs = std::move(prefs)}) {
        EXPECT_TRUE(game.booted()) << game.err();
        game.RunFrames(2);
    }
    CarSelection& carousel() { return *game.Get<CarSelection>("/Garage"); }
    // The special car is the last entry in the list. With six cars that is index 5, the number the
    // first test writes out in BoughtCar5.
    int special() { return static_cast<int>(carousel()._carsData.size()) - 1; }
    bool Owned(int car) { return game.prefs().GetInt("BoughtCar" + std::to_string(car)) == 1; }
    // The lock is judged by its opacity, not by whether its object is active.
    bool LockShown() { return game.Get<platform::CanvasGroup>("/Canvas/Lock")->alpha == 1.0f; }
    // Looks at the object's own switch only; a parent that is off does not change the answer.
    bool Active(const std::string& path) { return game.Object(path)->activeSelf(); }
    const std::string& Hint() { return game.Get<platform::Text>("/Canvas/Lock/CoinGoal/Label")->text; }

    test::HeadlessGame game;
};

TEST(CoinPrize, OpeningTheGarageWithEveryCoinCollectedUnlocksAndShowsTheSpecialCar) {
    // Exactly the goal, one above it, and the largest 32-bit integer, so neither an "equals 50"
    // test nor a sum that overflows would get through.
    for (const char* count : {"int:50", "int:51", "int:2147483647"}) {
        SCOPED_TRACE(count);
        Garage garage({std::string("AllCoinCount=") + count, "CarIndex=int:2"});
        EXPECT_TRUE(garage.Owned(garage.special()));
        EXPECT_EQ(garage.carousel().GetCarIndex(), garage.special());
        // The choice is saved as well as shown, replacing the 2 the garage started with.
        EXPECT_EQ(garage.game.prefs().GetInt("CarIndex"), garage.special());
        EXPECT_FALSE(garage.LockShown());
        EXPECT_FALSE(garage.Active("/Canvas/Lock/CoinGoal/Label"));
    }
    // Won before: the garage opens on the car last chosen, as always.
    Garage again({"AllCoinCount=int:50", "BoughtCar5=int:1", "CarIndex=int:2"});
    // With the car already owned, 50 coins must not move the choice to it again.
    EXPECT_EQ(again.carousel().GetCarIndex(), 2);
}

TEST(CoinPrize, UntilThenTheSpecialCarsLockSaysWhatElseWinsItBesideItsPrice) {
    struct Case {
        std::vector<std::string> prefs;
        const char* hint;
    };
    // No count, one short of the goal, a negative count and a value of the wrong type; the last
    // two read as 0.
    const Case cases[] = {
        {{}, "or collect 50 coins in the city: 0/50"},
        {{"AllCoinCount=int:49"}, "or collect 50 coins in the city: 49/50"},
        {{"AllCoinCount=int:-4"}, "or collect 50 coins in the city: 0/50"},
        {{"AllCoinCount=text:50"}, "or collect 50 coins in the city: 0/50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        Garage garage(c.prefs);
        EXPECT_FALSE(garage.Owned(garage.special()));
        // The hint is checked with the special car on show, so that car is selected first.
        garage.carousel().SetCarIndex(garage.special(), true);
        EXPECT_TRUE(garage.LockShown());
        EXPECT_TRUE(garage.Active("/Canvas/Lock/CoinGoal/Label"));
        EXPECT_EQ(garage.Hint(), c.hint);
        EXPECT_TRUE(garage.Active("/Canvas/Lock/BuyButton")) << "it can still be bought";

        // Other cars for sale have no such line.
        garage.carousel().SetCarIndex(garage.special() - 1, true);
        // This car is locked too, so the missing label is due to the car and not to a hidden lock.
        EXPECT_TRUE(garage.LockShown());
        EXPECT_FALSE(garage.Active("/Canvas/Lock/CoinGoal/Label"));
    }
}

TEST(CoinPrize, FiftyCoinsCollectedInTheCityWinTheCarOnTheWayBackToTheGarage) {
    test::HeadlessGame game({.scene = "City", .setPrefs = {"CurrentScene=text:City", "AllCoinCount=int:49"}});
    game.RunFrames(1);
    auto* car = game.scene().Find("Hatchback");
    ASSERT_NE(car, nullptr);
    // Calls the coin's trigger handler directly with the car's collider, so nobody has to drive
    // there; 49 and this one make 50.
    game.Get<DestroyCoin>("/FreeDrive/Coins/Coin0")->OnTriggerEnter(*car->GetComponent<platform::Collider>());
    // The count has to survive the change of scene through the preferences. The frames after it
    // let the load happen and the garage open.
    game.engine().LoadScene("Garage");
    game.RunFrames(3);
    ASSERT_EQ(game.sceneName(), "Garage");
    const int special = static_cast<int>(game.Get<CarSelection>("/Garage")->_carsData.size()) - 1;
    EXPECT_EQ(game.prefs().GetInt("BoughtCar" + std::to_string(special)), 1);
    EXPECT_EQ(game.Get<CarSelection>("/Garage")->GetCarIndex(), special);
}

}  // namespace
