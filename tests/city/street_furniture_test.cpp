// The street furniture (kerbs, parking bays, signs) and the parking lot keep out of everything the
// player drives to: the career levels' parts, the coins, the car park, the exit garage and the
// road works. A level or coin moved onto a pavement later has to move the furniture too. The
// lot's cars stand in its bays.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/components/components.h"
#include "platform/render/components.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;

struct Footprint {
    std::string name;
    float x0, z0, x1, z1;
};

// Every object at or below `root`, in world space.
void Collect(const platform::Transform& root, std::vector<const platform::Transform*>& out) {
    out.push_back(&root);
    for (const platform::Transform* child : root.children()) Collect(*child, out);
}

// The ground a piece covers: its unit shape's corners through its placement (scale included).
Footprint Covers(const platform::Transform& piece, float halfX, float halfZ) {
    Footprint f{piece.gameObject().name(), 1e9f, 1e9f, -1e9f, -1e9f};
    for (const float sx : {-halfX, halfX})
        for (const float sz : {-halfZ, halfZ}) {
            const Vec3 p = piece.TransformPoint({sx, 0.0f, sz});
            f.x0 = std::min(f.x0, p.x), f.x1 = std::max(f.x1, p.x);
            f.z0 = std::min(f.z0, p.z), f.z1 = std::max(f.z1, p.z);
        }
    return f;
}

// The pieces of each kind, by their group and the start of their names, and the half size of
// the shape they place (unit shapes are scaled into place; the rest stand at their own size).
struct Kind {
    const char* group;
    const char* prefix;
    float halfX, halfZ;
    int atLeast;  // how many there are
};
const Kind kFurniture[] = {
    {"/Roads", "Kerb", 0.5f, 0.15f, 40},
    {"/Roads", "Bay", 0.5f, 0.5f, 10},
    {"/Roads", "Sign", 0.4f, 0.4f, 4},
    // The parking lot: asphalt, lines and symbols, kerbs, its cars, machine, sign and lamps.
    {"/ParkingLot", "Surface", 0.5f, 0.5f, 1},
    {"/ParkingLot", "Driveway", 0.5f, 0.5f, 1},
    {"/ParkingLot", "Row", 0.5f, 0.5f, 15},
    {"/ParkingLot", "Arrow", 0.6f, 1.5f, 2},
    {"/ParkingLot", "Aisle", 0.6f, 1.5f, 2},
    {"/ParkingLot", "Disabled", 0.85f, 0.85f, 1},
    {"/ParkingLot", "Kerb", 0.5f, 0.15f, 4},
    {"/ParkingLot", "Sedan", 1.0f, 2.6f, 1},
    {"/ParkingLot", "Hatchback", 1.0f, 2.6f, 1},
    {"/ParkingLot", "SUV", 1.0f, 2.6f, 1},
    {"/ParkingLot", "PayMachine", 0.35f, 0.25f, 1},
    {"/ParkingLot", "Sign", 0.4f, 0.4f, 1},
    {"/ParkingLot", "Lamp", 0.2f, 0.2f, 2},
};

TEST(StreetFurniture, KeepsClearOfEveryLevelCoinTheCarParkTheExitAndTheRoadWorks) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(1);

    std::vector<Footprint> furniture;
    for (const Kind& kind : kFurniture) {
        ASSERT_TRUE(game.Object(kind.group)) << kind.group;
        int count = 0;
        for (const platform::Transform* t : game.Object(kind.group)->transform().children())
            if (t->gameObject().name().starts_with(kind.prefix)) {
                furniture.push_back(Covers(*t, kind.halfX, kind.halfZ));
                ++count;
            }
        EXPECT_GE(count, kind.atLeast) << kind.group << "/" << kind.prefix;
    }

    std::vector<const platform::Transform*> keepOut;
    for (const std::string root : {"/Career", "/FreeDrive/Coins", "/FreeDrive/CarPark", "/FreeDrive/Exit", "/Hazards/RoadWorksPit"}) {
        ASSERT_TRUE(game.Object(root)) << root;
        Collect(game.Object(root)->transform(), keepOut);
    }
    ASSERT_GT(keepOut.size(), 100u);

    constexpr float kMargin = 1.0f;  // room for a car door, a cone's base, a coin's pick-up
    for (const platform::Transform* t : keepOut) {
        const Vec3 p = t->position();
        for (const Footprint& f : furniture)
            EXPECT_FALSE(p.x > f.x0 - kMargin && p.x < f.x1 + kMargin && p.z > f.z0 - kMargin && p.z < f.z1 + kMargin)
                << f.name << " is in the way of " << t->gameObject().Path();
    }
}

TEST(ParkingLot, ItsCarsStandInsideItsBaysOnTheAsphaltAndEveryPartIsStatic) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(1);
    const platform::GameObject* lot = game.Object("/ParkingLot");
    ASSERT_TRUE(lot);
    std::vector<Footprint> lines, cars;
    std::optional<Footprint> asphalt;
    for (const platform::Transform* t : lot->transform().children()) {
        const std::string& name = t->gameObject().name();
        if (name == "Surface") asphalt = Covers(*t, 0.5f, 0.5f);
        else if (name.starts_with("Row") && !name.ends_with("End")) lines.push_back(Covers(*t, 0.5f, 0.5f));
        else if (const auto* body = t->gameObject().GetComponent<platform::BoxCollider>(); body && t->Find("Wheels"))
            cars.push_back(Covers(*t, body->size.x / 2, body->size.z / 2));
    }
    ASSERT_TRUE(asphalt);
    EXPECT_GE(cars.size(), 5u);
    for (const Footprint& car : cars) {
        EXPECT_TRUE(car.x0 > asphalt->x0 && car.x1 < asphalt->x1 && car.z0 > asphalt->z0 && car.z1 < asphalt->z1) << car.name;
        // Between two lines of its row, over neither, and not in the gap of the driveway.
        float left = -1e9f, right = 1e9f;
        const float middle = (car.x0 + car.x1) / 2;
        for (const Footprint& line : lines) {
            if (line.z1 < car.z0 || line.z0 > car.z1) continue;
            EXPECT_TRUE(line.x1 < car.x0 || line.x0 > car.x1) << car.name << " stands on " << line.name;
            if (line.x1 < middle) left = std::max(left, line.x1);
            else right = std::min(right, line.x0);
        }
        EXPECT_LT(right - left, 3.6f) << car.name << " is not in a bay";
    }
    int renderers = 0;
    game.scene().Visit([&](platform::GameObject& o) {
        if (o.Path().starts_with("/ParkingLot/"))
            for (const platform::MeshRenderer* r : o.GetComponents<platform::MeshRenderer>()) {
                EXPECT_TRUE(r->isStatic) << o.Path();
                ++renderers;
            }
        return true;
    });
    EXPECT_GT(renderers, 50);
}

}  // namespace
