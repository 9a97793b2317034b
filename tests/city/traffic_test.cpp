// Free driving's traffic on the real city: the cars go round their loops, wait for the player's
// car standing in their lane, keep clear of the levels, the parking lot, coins, exit and death
// zones, and stay away from the career.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "city/city.h"
#include "platform/physics/components/components.h"
#include "platform/vehicle/vehicle.h"
#include "support/test_support.h"

namespace {

using Kelvaro::City::TrafficCar;
using platform::Vec3;

const char* const kCars[] = {"/Traffic/Sedan0", "/Traffic/Hatchback0", "/Traffic/SUV0", "/Traffic/Pickup0"};

struct FreeDrive {
    FreeDrive() : game({.scene = "City", .setPrefs = {"CurrentScene=text:City"}}) {
        EXPECT_TRUE(game.booted()) << game.err();
        game.RunFrames(1);
    }
    TrafficCar& traffic(const std::string& path) { return *game.Get<TrafficCar>(path); }
    platform::GameObject& player() { return platform::vehicle::VehicleController::FindFirst(game.scene())->gameObject(); }
    // Parks the player's car (at rest) at a point.
    void PutPlayerAt(const Vec3& at) {
        player().transform().SetPosition({at.x, 0.05f, at.z});
        game.RunFrames(1);
    }
    test::HeadlessGame game;
};

float FlatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The shortest way from a point to the closed polyline.
float DistanceToLoop(const Vec3& p, const std::vector<Vec3>& loop) {
    float best = 1e9f;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Vec3 a{loop[i].x, 0, loop[i].z};
        const Vec3 b{loop[(i + 1) % loop.size()].x, 0, loop[(i + 1) % loop.size()].z};
        const Vec3 q{p.x, 0, p.z};
        const float t = std::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        best = std::min(best, glm::length(q - (a + (b - a) * t)));
    }
    return best;
}

// Points every half metre round the loop.
std::vector<Vec3> Sampled(const std::vector<Vec3>& loop) {
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Vec3 a = loop[i];
        const Vec3 b = loop[(i + 1) % loop.size()];
        const int steps = std::max(1, static_cast<int>(FlatDistance(a, b) / 0.5f));
        for (int k = 0; k < steps; ++k) points.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps)));
    }
    return points;
}

TEST(Traffic, EachCarFollowsItsLoopAndComesBackRound) {
    FreeDrive city;
    for (const char* path : kCars) {
        SCOPED_TRACE(path);
        TrafficCar& car = city.traffic(path);
        ASSERT_TRUE(car.gameObject().activeInHierarchy());
        ASSERT_GT(car.loopLength(), 100.0f);
        const Vec3 start = car.transform().position();
        const Vec3 startFacing = car.transform().forward();
        float offLoop = 0.0f;
        bool turnedRound = false;
        const long lap = std::lround(car.loopLength() / car.speed * 60.0);
        for (long frame = 0; frame < lap; ++frame) {
            city.game.RunFrames(1);
            offLoop = std::max(offLoop, DistanceToLoop(car.transform().position(), car.loop));
            turnedRound = turnedRound || glm::dot(car.transform().forward(), startFacing) < -0.99f;
        }
        EXPECT_LT(offLoop, 0.05f);
        EXPECT_TRUE(turnedRound);
        // Back where it set off, the same way round, after one lap's time at its speed.
        EXPECT_LT(FlatDistance(car.transform().position(), start), 0.5f);
        EXPECT_GT(glm::dot(car.transform().forward(), startFacing), 0.99f);
    }
}

TEST(Traffic, WaitsForThePlayersCarInItsLaneAndDrivesOnWhenItLeaves) {
    struct Case {
        const char* where;
        float ahead, aside;  // from the traffic car, metres along its way and to its side
        bool waits;
    };
    const Case cases[] = {
        {"close ahead in the lane", 12.0f, 0.0f, true},
        {"ahead, off centre in the lane", 12.0f, 1.5f, true},
        {"in the other lane", 12.0f, -7.0f, false},
        {"behind", -9.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        FreeDrive city;
        TrafficCar& car = city.traffic("/Traffic/Sedan0");
        // On its straight west along the northern lane, well before the far turn.
        ASSERT_TRUE(city.game.RunUntil([&] {
            const Vec3 p = car.transform().position();
            return p.z > 3.0f && p.x < -110.0f && car.transform().forward().x < -0.999f;
        }, 60.0));
        ASSERT_NEAR(car.transform().position().z, 3.5f, 0.01f);
        const Vec3 at = car.transform().position();
        city.PutPlayerAt({at.x - c.ahead, 0.0f, at.z - c.aside});
        city.game.RunSeconds(4.0);
        const float gap = FlatDistance(car.transform().position(), city.player().transform().position());
        if (c.waits) {
            EXPECT_EQ(car.currentSpeed(), 0.0f);
            EXPECT_NEAR(gap, car.stopGap, 0.5f);
            // Clear of the lane: off again, back up to its speed.
            city.PutPlayerAt({at.x - c.ahead, 0.0f, at.z - 12.0f});
            const float before = car.travelled();
            city.game.RunSeconds(3.0);
            EXPECT_EQ(car.currentSpeed(), car.speed);
            EXPECT_GT(car.travelled() - before, car.speed);
        } else {
            EXPECT_EQ(car.currentSpeed(), car.speed);
        }
    }
}

TEST(Traffic, ThePlayersCarBumpsAgainstATrafficCarWithoutPushingItOffItsLoop) {
    FreeDrive city;
    TrafficCar& car = city.traffic("/Traffic/Sedan0");
    ASSERT_TRUE(city.game.RunUntil([&] {
        const Vec3 p = car.transform().position();
        return p.z > 3.0f && p.x < -120.0f && car.transform().forward().x < -0.999f;
    }, 60.0));
    // Held where it is, so that the player's car meets its side squarely, from the other lane.
    car.speed = 0.0f;
    city.game.RunSeconds(2.0);
    const Vec3 at = car.transform().position();
    city.PutPlayerAt({at.x, 0.0f, at.z - 7.0f});
    city.player().GetComponent<platform::Rigidbody>()->SetVelocity({0.0f, 0.0f, 10.0f});
    float furthest = -1e9f;  // how far north the player's car got
    for (int frame = 0; frame < 90; ++frame) {
        city.game.RunFrames(1);
        furthest = std::max(furthest, city.player().transform().position().z);
    }
    const Vec3 after = car.transform().position();
    EXPECT_EQ(after.x, at.x);
    EXPECT_EQ(after.z, at.z);
    // The player's car stopped at the traffic car's side rather than going through it.
    EXPECT_LT(furthest, at.z - 1.5f);
    EXPECT_GT(furthest, 0.0f);
}

TEST(Traffic, LoopsKeepClearOfLevelsTheParkingLotCoinsTheExitAndDeathZones) {
    FreeDrive city;
    platform::Scene& scene = city.game.scene();
    // Each level's area, and the parking lot's: the box round everything it places, widened by
    // a car's half length.
    struct Area {
        std::string name;
        float x0, x1, z0, z1;
    };
    std::vector<std::string> areas = {"/ParkingLot"};
    for (int n = 1; n <= 10; ++n) areas.push_back("/Career/Level" + std::to_string(n));
    std::vector<Area> levels;
    for (const std::string& path : areas) {
        platform::GameObject* level = scene.FindByPath(path);
        ASSERT_NE(level, nullptr) << path;
        Area area{path, 1e9f, -1e9f, 1e9f, -1e9f};
        scene.Visit([&](platform::GameObject& o) {
            if (o.Path().rfind(path + "/", 0) == 0) {
                const Vec3 p = o.transform().position();
                area = {path, std::min(area.x0, p.x), std::max(area.x1, p.x), std::min(area.z0, p.z), std::max(area.z1, p.z)};
            }
            return true;
        });
        levels.push_back({path, area.x0 - 5, area.x1 + 5, area.z0 - 5, area.z1 + 5});
    }
    std::vector<Vec3> coins;
    std::vector<const platform::BoxCollider*> triggers;  // the exit and every death zone
    scene.Visit([&](platform::GameObject& o) {
        if (o.Path().rfind("/FreeDrive/Coins/", 0) == 0 && o.transform().parent() && o.transform().parent()->gameObject().name() == "Coins")
            coins.push_back(o.transform().position());
        if (o.Path().rfind("/Hazards/", 0) == 0 || o.Path() == "/FreeDrive/Exit/ExitTrigger")
            for (const platform::BoxCollider* box : o.GetComponents<platform::BoxCollider>())
                if (box->isTrigger) triggers.push_back(box);
        return true;
    });
    ASSERT_EQ(coins.size(), 51u);
    ASSERT_GE(triggers.size(), 7u);
    for (const char* path : kCars) {
        SCOPED_TRACE(path);
        for (const Vec3& p : Sampled(city.traffic(path).loop)) {
            for (const Area& a : levels)
                EXPECT_FALSE(p.x > a.x0 && p.x < a.x1 && p.z > a.z0 && p.z < a.z1) << a.name << " at " << p.x << "," << p.z;
            for (const Vec3& coin : coins) EXPECT_GT(FlatDistance(p, coin), 6.0f) << "coin at " << coin.x << "," << coin.z;
            for (const platform::BoxCollider* box : triggers) {
                const Vec3 centre = box->transform().position() + box->center;
                const Vec3 half = box->size * 0.5f + Vec3{6.0f, 1.0f, 6.0f};
                const Vec3 body{p.x, 0.8f, p.z};
                EXPECT_FALSE(std::abs(body.x - centre.x) < half.x && std::abs(body.y - centre.y) < half.y &&
                             std::abs(body.z - centre.z) < half.z)
                    << box->gameObject().Path();
            }
        }
    }
}

TEST(Traffic, NoneInACareerLevel) {
    test::HeadlessGame career({.scene = "City", .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:5"}});
    ASSERT_TRUE(career.booted()) << career.err();
    career.RunFrames(30);
    for (const char* path : kCars) {
        SCOPED_TRACE(path);
        platform::GameObject* car = career.Object(path);
        ASSERT_NE(car, nullptr);
        EXPECT_FALSE(car->activeInHierarchy());
    }
    EXPECT_TRUE(career.scene().FindObjectsOfType<TrafficCar>().empty());
}

}  // namespace
