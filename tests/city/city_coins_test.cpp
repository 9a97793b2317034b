// Free driving on the real city: the coins and collectibles, the counter, the arrow marker and
// the exit, with the stored flags and total they live by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "city/city.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_device.h"
#include "platform/input/input.h"
#include "platform/physics/components/components.h"
#include "platform/base/application.h"
#include "platform/render/effects.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;
using platform::vehicle::VehicleController;

const std::string kCoins = "/FreeDrive/Coins";
const std::string kCounter = "/FreeDrive/CoinHud/Panel/Count";
const std::string kIcon = "/FreeDrive/CoinHud/Panel/CoinIconAnim";

// The city in free driving, after its first frame (the car is out, every coin has looked up
// its flag).
struct FreeDrive {
    explicit FreeDrive(std::vector<std::string> prefs = {}, const std::function<void(FreeDrive&)>& beforeFirstFrame = {})
        : game({.scene = "City", .setPrefs = WithMode(std::move(prefs))}) {
        EXPECT_TRUE(game.booted()) << game.err();
        if (beforeFirstFrame) beforeFirstFrame(*this);
        game.RunFrames(1);
    }
    static std::vector<std::string> WithMode(std::vector<std::string> prefs) {
        prefs.push_back("CurrentScene=text:City");
        return prefs;
    }

    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    platform::Collider& carCollider() { return *car().gameObject().GetComponent<platform::Collider>(); }
    std::string counter() { return game.Get<platform::Text>(kCounter)->text; }
    platform::GameObject* coin(const std::string& name) { return game.Object(kCoins + "/" + name); }
    // What the store says, -100 for an absent key.
    int Stored(const std::string& key) { return game.prefs().HasKey(key) ? game.prefs().GetInt(key) : -100; }
    // Drives the car through the coin's trigger as the physics would tell it.
    void Touch(const std::string& name, platform::Collider& by) {
        for (platform::Component* c : coin(name)->GetComponents<platform::Component>()) c->OnTriggerEnter(by);
    }
    // The same scene again, as on the next drive.
    void Revisit() {
        game.engine().LoadScene("City");
        game.RunFrames(2);
    }

    test::HeadlessGame game;
};

TEST(CityCounter, ShowsTheStoredTotalOutOfFiftyFromTheFirstFrame) {
    struct Case {
        const char* stored;  // --set-pref value of "AllCoinCount", or null for a fresh device
        const char* label;
    };
    const Case cases[] = {
        {nullptr, "0/50"},
        {"int:7", "7/50"},
        {"int:51", "51/50"},  // more pick-ups than the fixed 50: shown as they are
        {"int:-3", "-3/50"},
        {"int:2147483647", "2147483647/50"},
        {"text:lots", "0/50"},  // another type reads as the default
        {"float:12.5", "0/50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "fresh device");
        FreeDrive city(c.stored ? std::vector<std::string>{std::string("AllCoinCount=") + c.stored}
                                : std::vector<std::string>{});
        EXPECT_EQ(city.counter(), c.label);
        for (const CounterCityCoin* counter : city.game.scene().FindObjectsOfType<CounterCityCoin>())
            EXPECT_EQ(counter->coins, c.stored ? city.game.prefs().GetInt("AllCoinCount") : 0);
    }
}

TEST(CityCoins, FiftyCoinsWithTheIndicesZeroToFortyNineExistOnlyInFreeDriving) {
    FreeDrive city;
    std::multiset<int> indices;
    for (auto* coin : city.game.scene().FindObjectsOfType<DestroyCoin>()) indices.insert(coin->MoneyIndex);
    for (auto* item : city.game.scene().FindObjectsOfType<SimpleCollectibleScript>())
        if (item->CollectibleType == SimpleCollectibleScript::CollectibleTypes::Type1) indices.insert(item->MoneyIndex);
    std::multiset<int> expected;
    for (int i = 0; i < 50; ++i) expected.insert(i);
    EXPECT_EQ(indices, expected);

    test::HeadlessGame career({.scene = "City", .setPrefs = {"CurrentScene=text:Levels"}});
    career.RunFrames(1);
    EXPECT_TRUE(career.scene().FindObjectsOfType<DestroyCoin>().empty());
    EXPECT_EQ(career.scene().Find("CoinIconAnim"), nullptr);
}

TEST(CityCoins, ACollectedCoinIsStoredCountedAnimatedAndGoneForGood) {
    struct Case {
        const char* name;
        bool icon;  // whether the scene still has its "CoinIconAnim"
    };
    for (const Case& c : {Case{"with the coin icon", true}, Case{"without the coin icon", false}}) {
        SCOPED_TRACE(c.name);
        FreeDrive city({"AllCoinCount=int:50"}, [&](FreeDrive& d) {
            if (!c.icon) d.game.Object(kIcon)->SetName("Renamed");
        });
        // A cone (tagged "Obstacle") passing through collects nothing.
        city.Touch("Coin7", *city.game.Object("/FreeDrive/PlazaCone0")->GetComponent<platform::Collider>());
        EXPECT_EQ(city.Stored("Num7"), -100);

        city.Touch("Coin7", city.carCollider());
        EXPECT_EQ(city.Stored("Num7"), 1);
        EXPECT_EQ(city.Stored("AllCoinCount"), 51);
        EXPECT_EQ(city.game.Get<DestroyCoin>(kCoins + "/Coin7")->CoinStatus, 1);
        auto* icon = city.game.Get<platform::Animator>(c.icon ? kIcon : "/FreeDrive/CoinHud/Panel/Renamed");
        EXPECT_EQ(icon->currentState(), c.icon ? "CoinAnimation" : "Idle");

        city.game.RunFrames(1);
        EXPECT_EQ(city.coin("Coin7"), nullptr);
        EXPECT_EQ(city.counter(), "51/50");

        city.Revisit();
        EXPECT_EQ(city.coin("Coin7"), nullptr);
        EXPECT_NE(city.coin("Coin8"), nullptr);
        EXPECT_EQ(city.counter(), "51/50");
    }
}

TEST(CityCoins, CoinsSharingAnIndexCountTwiceButOneFlagTakesBothAway) {
    FreeDrive city({}, [](FreeDrive& d) { d.game.Get<DestroyCoin>(kCoins + "/Coin8")->MoneyIndex = 7; });
    city.Touch("Coin7", city.carCollider());
    city.Touch("Coin8", city.carCollider());
    EXPECT_EQ(city.Stored("AllCoinCount"), 2);
    EXPECT_EQ(city.Stored("Num7"), 1);
    EXPECT_EQ(city.Stored("Num8"), -100);

    // On the next visit the scene file's own Coin8 (index 8) is back; index 7 is not.
    city.Revisit();
    EXPECT_EQ(city.coin("Coin7"), nullptr);
    EXPECT_NE(city.coin("Coin8"), nullptr);
}

TEST(CityCoins, StoredFlagsOnlyRemoveACoinAtOne) {
    FreeDrive city({"Num3=int:2", "Num4=text:1", "Num5=int:1", "Num6=int:1"});
    EXPECT_NE(city.coin("Coin3"), nullptr);
    EXPECT_NE(city.coin("Coin4"), nullptr);
    EXPECT_EQ(city.coin("Coin5"), nullptr);
    EXPECT_EQ(city.coin("Diamond6"), nullptr);
    city.Touch("Coin4", city.carCollider());
    EXPECT_EQ(city.Stored("Num4"), 1) << "a flag of another type is replaced";
}

TEST(CityCoins, ATotalAtTheTopOfTheRangeStaysThereOnAPickUp) {
    FreeDrive city({"AllCoinCount=int:2147483647"});
    city.Touch("Coin0", city.carCollider());
    EXPECT_EQ(city.Stored("AllCoinCount"), 2147483647);
}

TEST(CityCollectibles, Type1CollectsACoinAndOtherTypesOnlyPlayTheirSoundAndEffect) {
    struct Case {
        const char* name;
        const char* log;
        int counted;     // "AllCoinCount" afterwards, -100 for absent
        const char* flag;
        bool iconPlays;
        bool effect;     // a confetti burst where it stood
    };
    const Case cases[] = {
        {"Diamond6", "[info] Do Type1 Command", 1, "Num6", true, false},
        {"BonusStar", "[info] Do NoType Command", -100, "Num0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeDrive city;
        auto* item = city.game.Get<SimpleCollectibleScript>(kCoins + "/" + c.name);
        const Vec3 where = item->transform().position();
        // It spins about the world's vertical at its own rate.
        const float yaw = item->transform().eulerAngles().y;
        city.game.RunFrames(1);
        EXPECT_NEAR(std::fmod(item->transform().eulerAngles().y - yaw + 360.0f, 360.0f),
                    item->rotationSpeed / 60.0f, 0.05f);

        city.Touch(c.name, city.carCollider());
        EXPECT_NE(city.game.out().find(c.log), std::string::npos) << city.game.out();
        EXPECT_EQ(city.Stored("AllCoinCount"), c.counted);
        EXPECT_EQ(city.Stored(c.flag), c.counted == -100 ? -100 : 1);
        EXPECT_EQ(city.game.Get<platform::Animator>(kIcon)->currentState(), c.iconPlays ? "CoinAnimation" : "Idle");

        // The sound is a one-shot of its own: it plays on after the collectible is gone.
        auto* device = city.game.engine().subsystem<platform::audio::AudioDevice>();
        city.game.RunFrames(1);
        EXPECT_EQ(city.coin(c.name), nullptr);
        std::vector<float> mix(2048);
        device->Render(mix, 48000);
        const float loudest = *std::max_element(mix.begin(), mix.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
        // The diamond is heard through the coin icon's flash; the star, whose icon stays idle, by its own.
        EXPECT_GT(std::abs(loudest), 0.0f);

        platform::GameObject* confetti = city.game.scene().Find("Confetti");
        ASSERT_EQ(confetti != nullptr, c.effect);
        if (!confetti) continue;
        EXPECT_LT(glm::distance(confetti->transform().position(), where), 1e-4f);
        EXPECT_GT(confetti->GetComponent<platform::ParticleSystem>()->particleCount(), 0u);
        city.game.RunSeconds(2.0);
        EXPECT_EQ(city.game.scene().Find("Confetti"), nullptr) << "the burst clears itself away";
    }
}

// On every screen shape the counter keeps to the top-right corner, inside the safe area, and
// covers none of the other controls.
TEST(CityCounter, StaysInTheTopRightCornerClearOfTheOtherControlsOnEveryScreenShape) {
    struct Shape {
        platform::Vec2 size;
        platform::ScreenInsets insets;  // window pixels
    };
    const Shape shapes[] = {{{1280, 720}, {}}, {{1024, 768}, {}}, {{2340, 1080}, {90, 0, 90, 0}}, {{2400, 1080}, {0, 0, 0, 0}}};
    FreeDrive city;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.size.x << "x" << shape.size.y);
        city.game.engine().app().SetSafeInsets(shape.insets);
        const auto ui = platform::LayoutUi(city.game.scene(), shape.size);
        platform::UiRect panel;
        for (const auto& e : ui)
            if (e.object->Path() == "/FreeDrive/CoinHud/Panel") panel = e.rect;
        ASSERT_GT(panel.width, 0.0f);
        EXPECT_NEAR(panel.x + panel.width, shape.size.x - shape.insets.right, shape.size.x * 0.05f);
        EXPECT_LT(panel.y, shape.size.y * 0.1f);
        EXPECT_GE(panel.x + panel.width, 0.0f);
        EXPECT_LE(panel.x + panel.width, shape.size.x - shape.insets.right);
        for (const auto& e : ui) {
            if (e.object->Path().rfind("/FreeDrive/CoinHud", 0) == 0 || e.alpha <= 0.01f) continue;
            const bool apart = e.rect.x >= panel.x + panel.width || panel.x >= e.rect.x + e.rect.width ||
                               e.rect.y >= panel.y + panel.height || panel.y >= e.rect.y + e.rect.height;
            // Full-screen layers (the fade) do not count.
            if (e.rect.width >= shape.size.x * 0.9f) continue;
            EXPECT_TRUE(apart) << e.object->Path();
        }
    }
}

TEST(ArrowMarker, BobsAQuarterUnitEachWayOncePerPiAndTurnsHalfADegreeAFrame) {
    FreeDrive city;
    auto* marker = city.game.Get<ArrowPointer>("/FreeDrive/ArrowMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Amp, 0.25f);
    EXPECT_EQ(marker->Freq, 2.0f);
    const Vec3 start = marker->StartPos;
    const float yaw0 = marker->transform().eulerAngles().y;
    float low = 0.0f, high = 0.0f;
    const long frames = 189;  // a little over pi seconds
    for (long i = 0; i < frames; ++i) {
        city.game.RunFrames(1);
        const float dy = marker->transform().position().y - start.y;
        low = std::min(low, dy);
        high = std::max(high, dy);
        EXPECT_NEAR(marker->transform().position().x, start.x, 1e-4f);
    }
    EXPECT_NEAR(high, 0.25f, 1e-3f);
    EXPECT_NEAR(low, -0.25f, 1e-3f);
    const float turned = std::fmod(marker->transform().eulerAngles().y - yaw0 + 720.0f, 360.0f);
    EXPECT_NEAR(turned, std::fmod(0.5f * frames, 360.0f), 0.05f);

    // Its clock stands still while it is inactive and goes on from there.
    const float t = marker->t;
    marker->gameObject().SetActive(false);
    city.game.RunFrames(30);
    marker->gameObject().SetActive(true);
    city.game.RunFrames(1);
    EXPECT_NEAR(marker->t, t + 1.0f / 60.0f, 1e-4f);
}

TEST(CityCoins, DrivingThroughTheFirstCoinCountsItOnTheNextFrame) {
    FreeDrive city;
    EXPECT_EQ(city.counter(), "0/50");
    city.game.engine().subsystem<platform::Input>()->ForceAxis("Vertical", 1.0f);
    ASSERT_TRUE(city.game.RunUntil([&] { return city.game.prefs().HasKey("AllCoinCount"); }, 10.0));
    EXPECT_EQ(city.Stored("Num0"), 1);
    city.game.RunFrames(1);
    EXPECT_EQ(city.counter(), "1/50");
    EXPECT_EQ(city.coin("Coin0"), nullptr);
}

// Stands the car at `position` (facing +Z unless told), at rest, as if it had driven there.
void PlaceCar(FreeDrive& city, const Vec3& position, const platform::Quat& rotation = platform::Quat{1.0f, 0.0f, 0.0f, 0.0f}) {
    city.car().transform().SetPositionAndRotation(position, rotation);
    if (auto* body = city.car().rigidbody()) {
        body->SetVelocity(Vec3{0.0f});
        body->SetAngularVelocity(Vec3{0.0f});
    }
}

TEST(CityCoins, TheCarParkCoinsAreTakenByDrivingUpTheRampAndOverTheDeck) {
    FreeDrive city;
    PlaceCar(city, {12.0f, 0.05f, 6.0f});
    city.game.RunSeconds(0.5);
    city.game.engine().subsystem<platform::Input>()->ForceAxis("Vertical", 1.0f);
    ASSERT_TRUE(city.game.RunUntil([&] { return city.Stored("Num8") == 1; }, 15.0))
        << "the car stands at z " << city.car().transform().position().z;
    for (const char* flag : {"Num5", "Num6", "Num7"}) EXPECT_EQ(city.Stored(flag), 1) << flag;
    EXPECT_EQ(city.Stored("AllCoinCount"), 4);
}

TEST(EndTrigger, DrivingIntoTheExitOrDroppingAnythingInLoadsTheFirstSceneAtOnce) {
    struct Case {
        const char* name;
        bool car;  // the player's car driving in down the avenue, or an untagged crate dropped in
    };
    for (const Case& c : {Case{"the car", true}, Case{"a crate", false}}) {
        SCOPED_TRACE(c.name);
        FreeDrive city;
        const Vec3 inside = city.game.Object("/FreeDrive/Exit/ExitTrigger")->transform().position();
        if (c.car) {
            // Thirty metres up the avenue, facing the door.
            PlaceCar(city, {inside.x, 0.05f, inside.z + 30.0f}, platform::QuatFromEuler({0.0f, 180.0f, 0.0f}));
            city.game.RunSeconds(0.3);
            city.game.engine().subsystem<platform::Input>()->ForceAxis("Vertical", 1.0f);
        } else {
            platform::GameObject& crate = city.game.engine().CreateObject("Crate");
            crate.transform().SetPosition(inside + Vec3{0.0f, 3.0f, 0.0f});
            crate.AddComponent<platform::BoxCollider>();
            crate.AddComponent<platform::Rigidbody>();
        }
        const std::string first = city.game.engine().buildScenes().front();
        ASSERT_TRUE(city.game.RunUntil([&] { return city.game.sceneName() == first; }, 8.0));
        EXPECT_EQ(city.game.err().find("SceneClosing"), std::string::npos) << "no closing animation";
        EXPECT_EQ(city.game.err().find("scene-load-start " + first), city.game.err().rfind("scene-load-start " + first));
    }
}

// Every coin sits a little over open ground the car can reach: a road, a pavement, the car
// park's ramps or its deck, with room for the car around it and nothing overhead.
TEST(CityCoins, EveryCoinFloatsOverOpenDrivableGround) {
    FreeDrive city;
    const auto& world = city.game.engine().subsystem<platform::PhysicsSystem>()->world();
    // The car park's surfaces: ramps climb at most 10 degrees.
    const float maxSlope = std::cos(glm::radians(11.0f));
    std::vector<platform::GameObject*> coins;
    for (platform::Transform* t : city.game.Object(kCoins)->transform().children())
        if (t->gameObject().GetComponent<DestroyCoin>() ||
            t->gameObject().GetComponent<SimpleCollectibleScript>())
            coins.push_back(&t->gameObject());
    ASSERT_EQ(coins.size(), 51u);  // fifty coins and the bonus star
    for (platform::GameObject* coin : coins) {
        SCOPED_TRACE(coin->name());
        const Vec3 p = coin->transform().position();
        // Nothing solid above it (no coin inside or under a building).
        EXPECT_FALSE(world.Raycast(p, p + Vec3{0.0f, 60.0f, 0.0f}));
        const auto ground = world.Raycast(p, p - Vec3{0.0f, 5.0f, 0.0f});
        ASSERT_TRUE(ground);
        EXPECT_NEAR(p.y - ground->point.y, 1.1f, 0.15f) << "floats at the car's height";
        EXPECT_GT(ground->normal.y, maxSlope);
        // Room for the car: no wall within two metres at bonnet height, whichever way it comes.
        const Vec3 bonnet = ground->point + Vec3{0.0f, 0.7f, 0.0f};
        for (const Vec3 dir : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}})
            EXPECT_FALSE(world.Raycast(bonnet, bonnet + 2.0f * dir)) << dir.x << "," << dir.z;
        // Level ground runs into the city's streets; raised ones are the car park's.
        if (ground->point.y > 0.05f) {
            EXPECT_NEAR(p.x, 12.0f, 0.01f) << "on the car park";
        }
    }
}

// Driving at the car park from the side meets a wall, never the space under a ramp.
TEST(CityCoins, TheCarParkRampsAreSolidDownToTheGround) {
    FreeDrive city;
    const auto& world = city.game.engine().subsystem<platform::PhysicsSystem>()->world();
    for (const float z : {19.0f, 25.0f, 33.0f, 51.0f, 59.0f, 65.0f}) {
        SCOPED_TRACE(z);
        const auto side = world.Raycast({5.0f, 0.3f, z}, {12.0f, 0.3f, z});
        ASSERT_TRUE(side);
        EXPECT_NEAR(side->point.x, 9.0f, 0.05f);
    }
}

TEST(CheckScenes, WarnsOfCoinsThatShareAnIndexOrHaveANegativeOne) {
    test::TempDir assets;
    test::WriteFile(assets / "scenes/build.json", R"({"scenes": ["Coins"]})");
    test::WriteFile(assets / "scenes/Coins.json", R"({"objects": [
        {"name": "A", "components": [{"type": "DestroyCoin", "MoneyIndex": 3}]},
        {"name": "Group", "active": false, "children": [
          {"name": "B", "components": [{"type": "SimpleCollectibleScript", "CollectibleType": "Type1", "MoneyIndex": 3}]}]},
        {"name": "C", "components": [{"type": "SimpleCollectibleScript", "CollectibleType": "Type2", "MoneyIndex": 3}]},
        {"name": "D", "components": [{"type": "DestroyCoin", "MoneyIndex": -1}]},
        {"name": "E", "components": [{"type": "DestroyCoin", "MoneyIndex": 4}]}]})");
    const test::ProcessResult result = test::RunGame({"--check-scenes", "--assets", assets.path().string()});
    EXPECT_EQ(result.status, 0) << "warnings do not fail the check";
    EXPECT_NE(result.err.find("warning: coins share MoneyIndex 3"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("/A, /Group/B"), std::string::npos) << "a Type2 collectible keeps no flag";
    EXPECT_NE(result.err.find("warning: coin MoneyIndex -1 is negative"), std::string::npos);
    EXPECT_EQ(result.err.find("MoneyIndex 4"), std::string::npos);

    const test::ProcessResult real = test::RunGame({"--check-scenes", "--assets", test::AssetsDir().string()});
    EXPECT_EQ(real.err.find("warning"), std::string::npos) << real.err;
}

}  // namespace
