// The street furniture (kerbs, parking bays, signs) keeps out of everything the player drives to:
// the career levels' parts, the coins, the car park and the exit garage. A level or coin moved
// onto a pavement later has to move the furniture too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST(StreetFurniture, KeepsClearOfEveryLevelCoinTheCarParkAndTheExit) {
    test::HeadlessGame game({.scene = "City"});
    game.RunFrames(1);

    std::vector<Footprint> furniture;
    for (const platform::Transform* t : game.Object("/Roads")->transform().children()) {
        const std::string& name = t->gameObject().name();
        if (name.starts_with("Kerb")) furniture.push_back(Covers(*t, 0.5f, 0.15f));
        else if (name.starts_with("Bay")) furniture.push_back(Covers(*t, 0.5f, 0.5f));
        else if (name.starts_with("Sign")) furniture.push_back(Covers(*t, 0.4f, 0.4f));
    }
    ASSERT_GT(std::count_if(furniture.begin(), furniture.end(), [](const Footprint& f) { return f.name.starts_with("Kerb"); }), 40);
    ASSERT_GE(std::count_if(furniture.begin(), furniture.end(), [](const Footprint& f) { return f.name.starts_with("Sign"); }), 4);

    std::vector<const platform::Transform*> keepOut;
    for (const std::string root : {"/Career", "/FreeDrive/Coins", "/FreeDrive/CarPark", "/FreeDrive/Exit"}) {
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

}  // namespace
