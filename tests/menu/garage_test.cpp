// The garage on the real scene file: the carousel, the lock, buying cars with dollars, the
// wallet, the recorded factory colours and the paint picker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "core/events.h"
#include "menu/menu.h"
#include "platform/render/components.h"
#include "support/test_support.h"

namespace {

using Kelvaro::Callback;
using Kelvaro::Menu::CarData;
using Kelvaro::Menu::CarSelection;
using Kelvaro::Menu::CurrencyEvents;
using Kelvaro::Menu::MenuUIEvents;
using ::testing::ElementsAre;

// Paths into the Garage scene, which must match its object names. The buy button lies under the
// lock, so it depends on the lock's state, while the notice lies outside the dialog and can show
// after the dialog has closed.
const std::string kCars = "/Showroom/Turntable/Cars";
const std::string kLock = "/Canvas/Lock";
const std::string kBuy = "/Canvas/Lock/BuyButton";
const std::string kDialog = "/Canvas/PurchaseDialog";
const std::string kConfirm = "/Canvas/PurchaseDialog/Panel/ConfirmButton";
const std::string kCancel = "/Canvas/PurchaseDialog/Panel/CancelButton";
const std::string kNotice = "/Canvas/NotEnoughDollars";

// The carousel's news, in the order they are sent, for as long as the log lives.
class News {
public:
    // Listening starts with construction. A log created before the Garage also catches what is
    // sent while the scene boots; one created after the first frame starts empty.
    News() {
        MenuUIEvents::OnSwitchingCar.Subscribe(_switching);
        MenuUIEvents::OnEndChoosingSpecialCar.Subscribe(_endSpecial);
        MenuUIEvents::OnChoosingCar.Subscribe(_choosing);
        MenuUIEvents::OnEndChoosingCar.Subscribe(_endChoosing);
    }
    // The callbacks hold a pointer to this log and the channels outlive it, so a callback left
    // subscribed would write into a destroyed object.
    ~News() {
        MenuUIEvents::OnSwitchingCar.Unsubscribe(_switching);
        MenuUIEvents::OnEndChoosingSpecialCar.Unsubscribe(_endSpecial);
        MenuUIEvents::OnChoosingCar.Unsubscribe(_choosing);
        MenuUIEvents::OnEndChoosingCar.Unsubscribe(_endChoosing);
    }
    // A copy's callbacks would still point at the first log and write their news there.
    News(const News&) = delete;
    News& operator=(const News&) = delete;

    // Hands over the news and leaves the log empty, so each check sees just what was sent since
    // the one before.
    std::vector<std::string> Take() { return std::exchange(_sent, {}); }

private:
    // The text is captured by value because the callback runs long after this call has returned.
    Callback<void()> Note(std::string what) {
        return Callback<void()>::FromFunction([this, what] { _sent.push_back(what); });
    }
    std::vector<std::string> _sent;
    // The callbacks are kept as members so that the destructor can unsubscribe the very ones the
    // constructor subscribed. They are initialised before the constructor's body runs, so they are
    // ready when it subscribes them.
    Callback<void(const CarData&)> _switching =
        Callback<void(const CarData&)>::FromFunction([this](const CarData& car) { _sent.push_back("switch " + car.Name); });
    Callback<void()> _endSpecial = Note("end special");
    Callback<void()> _choosing = Note("not owned");
    Callback<void()> _endChoosing = Note("owned");
};

// One booted garage with its own preferences. Each entry of prefs has the form Key=type:value,
// such as CarIndex=int:1, and is in the store before the scene starts; an empty list is a first
// run.
struct Garage {
    explicit Garage(std::vector<std::string> prefs = {}) : game({.scene = "Garage", .setPrefs = std::move(prefs)}) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(game.booted()) << game.err();
    }

    CarSelection& carousel() { return *game.Get<CarSelection>("/Garage"); }
    platform::PreferenceStore& prefs() { return game.prefs(); }
    // The car instances that are active, by catalogue index.
    std::vector<int> Shown() {
        // A car's place among the children of the Cars object is its catalogue index. The result
        // is a list, so a test also notices two cars shown at once or none.
        std::vector<int> shown;
        const auto& cars = game.Object(kCars)->transform().children();
        for (std::size_t i = 0; i < cars.size(); ++i)
            if (cars[i]->gameObject().activeSelf()) shown.push_back(static_cast<int>(i));
        return shown;
    }
    // The lock is hidden by its group's alpha, not by deactivating the object, so this has to read
    // the group. Every call also checks that alpha and input blocking agree, whatever the caller
    // wanted to know.
    bool LockShown() {
        const auto* group = game.Get<platform::CanvasGroup>(kLock);
        EXPECT_EQ(group->alpha == 1.0f, group->blocksRaycasts) << "the overlay blocks input exactly while it shows";
        return group->alpha == 1.0f;
    }
    // Takes the parents into account: an object that is switched on under an inactive parent
    // counts as inactive.
    bool Active(const std::string& path) { return game.Object(path)->activeInHierarchy(); }
    // A tap on a button; false when the button would not take it.
    bool Click(const std::string& path) { return game.Get<platform::Button>(path)->Press(); }
    const std::string& Label(const std::string& path) { return game.Get<platform::Text>(path)->text; }
    // The index must be a valid catalogue index; a negative one would turn into a huge child
    // number in the cast.
    platform::GameObject& Car(int index) { return game.Object(kCars)->transform().GetChild(static_cast<std::size_t>(index)).gameObject(); }

    test::HeadlessGame game;
};

TEST(Carousel, TheFirstRunShowsTheFirstCarOwnedAndSelected) {
    News news;
    Garage garage;
    garage.game.RunFrames(2);
    EXPECT_EQ(garage.prefs().GetInt("BoughtCar0"), 1);
    ASSERT_TRUE(garage.prefs().HasKey("CarIndex"));
    EXPECT_EQ(garage.prefs().GetInt("CarIndex", -1), 0);
    EXPECT_EQ(garage.carousel().GetCarIndex(), 0);
    EXPECT_THAT(garage.Shown(), ElementsAre(0));
    EXPECT_FALSE(garage.LockShown());
    EXPECT_FALSE(garage.Click(kBuy)) << "nothing to buy";
    EXPECT_EQ(garage.Label("/Canvas/CarName"), "Hatchback");
    EXPECT_THAT(news.Take(), ElementsAre("switch Hatchback")) << "creation says nothing of ownership";

    const auto& catalogue = garage.carousel()._carsData;
    ASSERT_GE(catalogue.size(), 6u);
    EXPECT_EQ(garage.carousel().Instances().size(), catalogue.size());
    EXPECT_EQ(garage.carousel().DefaultCarBodyPositions.size(), catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const auto* car = garage.carousel().Instances()[i]->GetComponent<CarLoad>();
        ASSERT_TRUE(car) << "car " << i << " carries a CarLoad";
        EXPECT_EQ(car->GetIndex(), static_cast<int>(i)) << "its keys carry its catalogue index";
    }
}

TEST(Carousel, BrowsingWrapsAtBothEndsAndRemembersTheCar) {
    Garage garage;
    garage.game.RunFrames(1);
    const int last = static_cast<int>(garage.carousel()._carsData.size()) - 1;

    // Left from car 0 wraps to the last car, and right from there wraps back to 0.
    ASSERT_TRUE(garage.Click("/Canvas/LeftArrow"));
    EXPECT_THAT(garage.Shown(), ElementsAre(last));
    EXPECT_EQ(garage.prefs().GetInt("CarIndex"), last);
    EXPECT_EQ(garage.Label("/Canvas/CarName"), garage.carousel()._carsData.back().Name);

    ASSERT_TRUE(garage.Click("/Canvas/RightArrow"));
    EXPECT_THAT(garage.Shown(), ElementsAre(0));
    EXPECT_EQ(garage.prefs().GetInt("CarIndex"), 0);
    ASSERT_TRUE(garage.Click("/Canvas/RightArrow"));
    EXPECT_THAT(garage.Shown(), ElementsAre(1));

    // The return visit is a second game whose stored index is set by hand to 1, the value that
    // browsing to the Coupe leaves behind.
    Garage again({"CarIndex=int:1"});
    again.game.RunFrames(1);
    EXPECT_THAT(again.Shown(), ElementsAre(1)) << "the next visit shows the car last on show";
}

TEST(Carousel, EachChangeAnnouncesTheCarThenWhetherItIsOwned) {
    struct Case {
        std::vector<std::string> prefs;
        bool owned;
    };
    // Only the value 1 means owned. A missing key and any other number, here 2, both leave the car
    // locked.
    const Case cases[] = {{{}, false}, {{"BoughtCar1=int:1"}, true}, {{"BoughtCar1=int:2"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefs));
        Garage garage(c.prefs);
        garage.game.RunFrames(1);
        // Created after the first frame, so the news of the garage's own start is not in the log.
        News news;
        garage.carousel().SelectRight();
        EXPECT_THAT(news.Take(), ElementsAre("switch Coupe", "end special", c.owned ? "owned" : "not owned"));
        EXPECT_EQ(garage.LockShown(), !c.owned);
        // This tap has an effect: on a locked car it opens the purchase dialog, which is cancelled
        // below before browsing on.
        EXPECT_EQ(garage.Click(kBuy), !c.owned) << "the buy button works only through a shown lock";
        if (garage.Active(kDialog)) garage.Click(kCancel);

        garage.carousel().SelectLeft();
        // Car 0 is owned in all three cases, because the garage grants it at the start.
        EXPECT_THAT(news.Take(), ElementsAre("switch Hatchback", "end special", "owned"));
        EXPECT_FALSE(garage.LockShown());
    }
}

TEST(Carousel, AStoredIndexOutsideTheCatalogueShowsTheFirstCarAndStoresIt) {
    // Index 6 is the first one past a catalogue of six cars. With a seventh car it would become
    // valid, and this case would have to move up with the catalogue's size.
    for (const char* stored : {"CarIndex=int:6", "CarIndex=int:400", "CarIndex=int:-1"}) {
        SCOPED_TRACE(stored);
        Garage garage({stored});
        garage.game.RunFrames(1);
        EXPECT_THAT(garage.Shown(), ElementsAre(0));
        EXPECT_EQ(garage.prefs().GetInt("CarIndex", -1), 0);
        EXPECT_FALSE(garage.LockShown());
    }
}

TEST(Carousel, ACarLeftOnShowUnownedComesBackLocked) {
    News news;
    Garage garage({"CarIndex=int:3"});
    // The stored car is already on show once the scene has booted, before any frame has run. The
    // lock is checked a frame later, after the ownership news has gone out.
    EXPECT_THAT(garage.Shown(), ElementsAre(3));
    garage.game.RunFrames(1);
    EXPECT_TRUE(garage.LockShown()) << "not playable, not free";
    EXPECT_THAT(news.Take(), ElementsAre("switch Pickup", "end special", "not owned"));
}

TEST(Carousel, UnlocksGrantTheOfferAndTheSpecialCarAndShowThem) {
    Garage garage;
    garage.game.RunFrames(1);
    // The special car is the last in the catalogue and the offer car the one before it, so adding
    // a car at the end changes which cars the two unlocks grant.
    const int last = static_cast<int>(garage.carousel()._carsData.size()) - 1;
    News news;
    garage.carousel().UnlockSpecialCar();
    EXPECT_EQ(garage.prefs().GetInt("BoughtCar" + std::to_string(last)), 1);
    EXPECT_THAT(garage.Shown(), ElementsAre(last));
    EXPECT_THAT(news.Take(), ElementsAre("switch Supercar", "end special", "owned"));

    garage.carousel().UnlockOfferCar();
    EXPECT_EQ(garage.prefs().GetInt("BoughtCar" + std::to_string(last - 1)), 1);
    EXPECT_THAT(garage.Shown(), ElementsAre(last - 1));
    EXPECT_EQ(garage.prefs().GetInt("CarIndex"), last - 1);
    EXPECT_FALSE(garage.LockShown());
}

TEST(Purchase, ADollarPurchaseAsksFirstAndPaysOnlyWhenTheWalletCoversIt) {
    struct Case {
        int dollars;
        bool confirm;
        bool granted;
        int left;
        const char* against;  // the wallet against the price, before the answer
    };
    // The Coupe, car 1, costs 1500.
    const Case cases[] = {{5000, true, true, 3500, "You have $5,000: $3,500 left after"},
                          {1500, true, true, 0, "You have $1,500: $0 left after"},
                          {1499, true, false, 1499, "You have $1,499: $1 short"},
                          {5000, false, false, 5000, "You have $5,000: $3,500 left after"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dollars << (c.confirm ? " confirmed" : " cancelled"));
        Garage garage({"Dollars=int:" + std::to_string(c.dollars)});
        garage.game.RunFrames(1);
        ASSERT_EQ(garage.Label("/Canvas/TopBar/Dollars/Label"), Kelvaro::Menu::FormatDollars(c.dollars));
        garage.carousel().SelectRight();

        ASSERT_TRUE(garage.Click(kBuy));
        ASSERT_TRUE(garage.Active(kDialog));
        EXPECT_EQ(garage.Label(kDialog + "/Panel/Title"), "Buy the Coupe?");
        EXPECT_EQ(garage.Label(kDialog + "/Panel/Price"), "$1,500");
        EXPECT_EQ(garage.Label(kDialog + "/Panel/Balance"), c.against);
        EXPECT_FALSE(garage.prefs().HasKey("BoughtCar1")) << "nothing is paid before the answer";

        ASSERT_TRUE(garage.Click(c.confirm ? kConfirm : kCancel));
        EXPECT_FALSE(garage.Active(kDialog));
        EXPECT_EQ(garage.prefs().GetInt("BoughtCar1"), c.granted ? 1 : 0);
        EXPECT_EQ(garage.prefs().GetInt("Dollars"), c.left);
        EXPECT_EQ(garage.Label("/Canvas/TopBar/Dollars/Label"), Kelvaro::Menu::FormatDollars(c.left));
        EXPECT_EQ(garage.LockShown(), !c.granted);
        EXPECT_EQ(garage.Active(kNotice), c.confirm && !c.granted) << "a refusal for want of dollars is told";
        if (garage.Active(kNotice)) {
            EXPECT_EQ(garage.Label(kNotice + "/Label"), "Not enough dollars: $1 short");
        }

        garage.game.RunSeconds(2.5);
        EXPECT_FALSE(garage.Active(kNotice)) << "the notice clears itself";
        garage.carousel().SelectLeft();
        garage.carousel().SelectRight();
        EXPECT_EQ(garage.LockShown(), !c.granted) << "the carousel reads the flag again";
    }
}

TEST(Purchase, RewardedBuyGrantsTheCarOnShowForFree) {
    Garage garage({"Dollars=int:0"});
    garage.game.RunFrames(1);
    garage.carousel().SetCarIndex(2, true);
    ASSERT_TRUE(garage.LockShown());
    // The balance is 0, so the grant cannot have come through the wallet; the car is given
    // directly, with no dialog to answer.
    garage.game.Get<Kelvaro::Menu::BuyCarButton>(kBuy)->RewardedBuy();
    EXPECT_EQ(garage.prefs().GetInt("BoughtCar2"), 1);
    EXPECT_EQ(garage.prefs().GetInt("Dollars"), 0);
    EXPECT_FALSE(garage.LockShown());
}

TEST(Purchase, APaymentAnnouncedWhileTheButtonIsDisabledGrantsNothing) {
    Garage garage;
    garage.game.RunFrames(1);
    garage.carousel().SelectRight();
    // The button is what turns a successful payment into ownership of the car on show. While
    // disabled it must not react to the channel, or the payment announced below would hand over
    // the Coupe.
    garage.game.Get<Kelvaro::Menu::BuyCarButton>(kBuy)->SetEnabled(false);
    CurrencyEvents::SendDollarsSuccesfull();
    EXPECT_FALSE(garage.prefs().HasKey("BoughtCar1"));
    EXPECT_TRUE(garage.LockShown());
}

TEST(Wallet, StartsFromTheSceneBalanceOnceAndPaysLevelRewardsByStars) {
    {
        // The default of -1 shows that the starting balance was really stored. The block ends this
        // game before the next one starts.
        Garage fresh;
        EXPECT_EQ(fresh.prefs().GetInt("Dollars", -1), 2000);
        EXPECT_EQ(fresh.Label("/Canvas/TopBar/Dollars/Label"), "$2,000");
    }
    struct Case {
        int stars;
        int paid;
    };
    // Rewards by stars: 100, 250, 500, 1000; out of range counts as the nearest end.
    const Case cases[] = {{0, 100}, {1, 250}, {3, 1000}, {7, 1000}, {-2, 100}};
    // Each round starts from 50 dollars: 1 star pays 250 and makes 300, while 7 stars count as 3
    // and make 1050. Minus 2 counts as 0 stars and makes 150.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        Garage garage({"Dollars=int:50"});
        std::vector<int> changed;
        // Subscribed after the garage has started, so the list holds just the reward's
        // announcement, which must come exactly once and carry the new balance, not the amount
        // paid.
        const auto listener = Callback<void(std::int32_t)>::FromFunction([&](std::int32_t d) { changed.push_back(d); });
        CurrencyEvents::OnDollarsChanged.Subscribe(listener);
        garage.game.Get<Kelvaro::Menu::DollarWallet>("/Garage")->PayLevelReward(c.stars);
        // The listener writes to a local list, so it has to leave the channel before this round
        // ends.
        CurrencyEvents::OnDollarsChanged.Unsubscribe(listener);
        EXPECT_EQ(garage.prefs().GetInt("Dollars"), 50 + c.paid);
        EXPECT_THAT(changed, ElementsAre(50 + c.paid));
    }
    // The balance is 10 below the largest int and the reward is 1000, so a plain sum would
    // overflow by 990. The wallet has to stop at the maximum.
    Garage rich({"Dollars=int:" + std::to_string(INT_MAX - 10)});
    rich.game.Get<Kelvaro::Menu::DollarWallet>("/Garage")->PayLevelReward(3);
    EXPECT_EQ(rich.prefs().GetInt("Dollars"), INT_MAX) << "the balance never wraps";
}

// The colour a CarLoad record stores, from the instance's own materials.
void ExpectRecorded(platform::PreferenceStore& prefs, const std::string& prefix, int car, const platform::Color& color) {
    // Each colour takes three keys made of the prefix, H, S or V, and the car's index, such as
    // DWindowH2. The default of -1 lies outside the range of a colour component, so a missing key
    // fails even where the expected value is 0, as with the hue of red.
    const platform::Vec3 hsv = platform::RgbToHsv(color);
    const std::string n = std::to_string(car);
    EXPECT_FLOAT_EQ(prefs.GetFloat(prefix + "H" + n, -1.0f), hsv.x) << prefix << "H" << n;
    EXPECT_FLOAT_EQ(prefs.GetFloat(prefix + "S" + n, -1.0f), hsv.y) << prefix << "S" << n;
    EXPECT_FLOAT_EQ(prefs.GetFloat(prefix + "V" + n, -1.0f), hsv.z) << prefix << "V" << n;
}

TEST(CarAppearance, EachCarRecordsItsFactoryColoursTheFirstTimeItIsShown) {
    Garage garage;
    garage.game.RunFrames(1);
    EXPECT_FLOAT_EQ(garage.prefs().GetFloat("DH0", -1.0f), 0.0f) << "the first car is pure red";
    EXPECT_FLOAT_EQ(garage.prefs().GetFloat("DS0", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(garage.prefs().GetFloat("DV0", -1.0f), 1.0f);
    EXPECT_FALSE(garage.prefs().HasKey("DH1")) << "a car not yet shown records nothing";

    const int count = static_cast<int>(garage.carousel()._carsData.size());
    for (int car = 0; car < count; ++car) {
        // Showing a car is what makes it record its colours, so each one is brought on show and
        // given a frame before its keys are read.
        garage.carousel().SetCarIndex(car, true);
        garage.game.RunFrames(1);
        auto& root = garage.Car(car);
        const std::string name = root.name();
        // The prefixes tell the parts apart: D is the body's shell, DWindow the glass and DN the
        // neon's projector. Comparing with the live materials works because no paint is stored in
        // this run, so the cars still wear their factory colours.
        ExpectRecorded(garage.prefs(), "D", car, garage.game.Get<platform::MeshRenderer>(kCars + "/" + name + "/Body/Shell")->materials[0].color);
        ExpectRecorded(garage.prefs(), "DWindow", car, garage.game.Get<platform::MeshRenderer>(kCars + "/" + name + "/Body/Glass")->materials[0].color);
        ExpectRecorded(garage.prefs(), "DN", car, garage.game.Get<platform::Projector>(kCars + "/" + name + "/Neon")->material.color);
        // The template layout CarLoad expects: body, four wheel mounts.
        const auto* load = root.GetComponent<CarLoad>();
        // The body is found by position, as the template's first child, so the order of the
        // children in a car template matters.
        EXPECT_EQ(load->Body(), &root.transform().GetChild(0));
        for (std::size_t w = 0; w < 4; ++w) EXPECT_NE(load->WheelParents()[w], nullptr) << name << " wheel " << w;
    }
}

TEST(ColorPicker, StoresThePaintOfTheCarOnShowAndRepaintsIt) {
    Garage garage;
    garage.game.RunFrames(1);
    // A colour number is an index into this list, so button Color3 stores 3 and paints with entry
    // 3.
    const auto& palette = garage.game.Get<ColorPicker>("/Garage")->Colors;
    ASSERT_GE(palette.size(), 8u);
    // Returns a copy of the colour as it is at the moment of the call, so it has to be called
    // again after each repaint.
    const auto paintOf = [&](const std::string& car, const char* part) {
        return garage.game.Get<platform::MeshRenderer>(kCars + "/" + car + "/Body/" + part)->materials[0].color;
    };

    ASSERT_TRUE(garage.Click("/Canvas/PaintPicker/Color3"));
    EXPECT_EQ(garage.prefs().GetInt("CarColor0", -1), 3);
    EXPECT_EQ(paintOf("Hatchback", "Shell"), palette[3]);
    EXPECT_EQ(paintOf("Hatchback", "Cabin"), palette[3]);
    EXPECT_NE(paintOf("Hatchback", "Glass"), palette[3]) << "the glass is not paint";

    garage.carousel().SetCarIndex(2, true);
    EXPECT_EQ(garage.prefs().GetInt("CarID", -1), 2) << "the car on show is the one painted";
    ASSERT_TRUE(garage.Click("/Canvas/PaintPicker/Color5"));
    EXPECT_EQ(garage.prefs().GetInt("CarColor2", -1), 5);
    // Painting car 2 must leave car 0's number alone, since each car has a key of its own.
    EXPECT_EQ(garage.prefs().GetInt("CarColor0", -1), 3);
    EXPECT_EQ(paintOf("Sedan", "Shell"), palette[5]);
}

TEST(ColorPicker, EveryCarWearsItsStoredPaintButRecordsItsFactoryOne) {
    Garage garage({"CarColor0=int:5"});
    garage.game.RunFrames(1);
    const auto& palette = garage.game.Get<ColorPicker>("/Garage")->Colors;
    EXPECT_EQ(garage.game.Get<platform::MeshRenderer>(kCars + "/Hatchback/Body/Shell")->materials[0].color, palette[5]);
    EXPECT_FLOAT_EQ(garage.prefs().GetFloat("DH0", -1.0f), 0.0f) << "still the factory red";
    EXPECT_FLOAT_EQ(garage.prefs().GetFloat("DS0", -1.0f), 1.0f);
    for (const auto& instance : garage.carousel().Instances()) {
        const auto* car = instance->GetComponent<CarLoad>();
        ASSERT_NE(car, nullptr) << instance->name();
        const auto* loader = car->gameObject().GetComponent<platform::vehicle::ColorLoader>();
        ASSERT_NE(loader, nullptr) << car->gameObject().name();
        EXPECT_EQ(loader->carNumber, car->GetIndex()) << car->gameObject().name();
        EXPECT_EQ(loader->palette, palette) << car->gameObject().name() << " reads the picker's colour numbers";
    }
}

TEST(ColorPicker, AnIdOutsideThePaletteOrNoPlayerCarChangesNothing) {
    Garage garage;
    garage.game.RunFrames(1);
    auto& picker = *garage.game.Get<ColorPicker>("/Garage");
    // shell refers to the live material while factory below is a copy of it, so comparing the two
    // at the end shows whether anything was repainted.
    auto& shell = garage.game.Get<platform::MeshRenderer>(kCars + "/Hatchback/Body/Shell")->materials[0].color;
    const platform::Color factory = shell;
    // The palette's size is the first number past its end; -1 and 1000 cover the other side and a
    // far miss.
    for (int id : {-1, static_cast<int>(picker.Colors.size()), 1000}) picker.SetColor(id);
    // The picker finds the car to paint by its tag. Colour 1 is a valid number, so only the
    // missing player car can stop this call.
    garage.Car(0).SetTag("Untagged");
    picker.SetColor(1);
    EXPECT_FALSE(garage.prefs().HasKey("CarColor0"));
    EXPECT_EQ(garage.prefs().GetInt("CarID", -1), 0);
    EXPECT_EQ(shell, factory);
}

// Listeners of the garage's channels, whoever they are.
std::vector<std::size_t> GarageChannelListeners() {
    // One count for each channel in a fixed order, so that two snapshots can be compared as a
    // whole. The channels are shared by all games in the process, which is why listeners left
    // behind by one scene would show up in the next.
    return {CurrencyEvents::BuyOperation.ListenerCount(),          CurrencyEvents::OnDollarsSuccesfull.ListenerCount(),
            CurrencyEvents::OnDollarsDeficient.ListenerCount(),    MenuUIEvents::OnPurchaseConfirmation.ListenerCount(),
            MenuUIEvents::OnSwitchingCar.ListenerCount(),          MenuUIEvents::OnChoosingCar.ListenerCount(),
            MenuUIEvents::OnEndChoosingCar.ListenerCount(),        MenuUIEvents::OnChoosingSpecialCar.ListenerCount(),
            MenuUIEvents::OnEndChoosingSpecialCar.ListenerCount()};
}

TEST(Garage, LeavingTheGarageLeavesNoListenersBehind) {
    // The city may have listeners of its own on these channels, so the test compares with a city
    // started alone rather than with zero.
    std::vector<std::size_t> cityAlone;
    {
        // This game ends with the block, so its listeners are gone before the garage starts and
        // cannot blur the count.
        test::HeadlessGame city({.scene = "City"});
        city.RunFrames(2);
        cityAlone = GarageChannelListeners();
    }
    Garage garage;
    garage.game.RunFrames(1);
    // Shows that the garage really was listening; without it the comparison at the end could pass
    // with nothing ever subscribed.
    EXPECT_GT(CurrencyEvents::BuyOperation.ListenerCount(), 0u) << "the wallet pays";
    EXPECT_GT(MenuUIEvents::OnPurchaseConfirmation.ListenerCount(), 0u) << "the dialog asks";
    ASSERT_TRUE(garage.Click("/Canvas/Windows/PlayButton"));
    ASSERT_TRUE(garage.Click("/Canvas/Windows/TypeOfRaceWindow/Panel/FreeDriveButton"));
    // The change of scene is not immediate, so the game runs until the city is in, for at most 3
    // seconds. The two frames after it match those given to the city alone.
    ASSERT_TRUE(garage.game.RunUntil([&] { return garage.game.sceneName() == "City"; }, 3.0));
    garage.game.RunFrames(2);
    EXPECT_EQ(GarageChannelListeners(), cityAlone);
}

}  // namespace
