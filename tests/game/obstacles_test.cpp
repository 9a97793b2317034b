// Obstacles that answer the car (a post with its own clips, and the real cone) and the finish
// volume, in a small scene with a ball for the car.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/collidable_object.h"
#include "game/finish.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/components/collider.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/render/effects.h"
#include "support/test_support.h"

namespace {

using Kelvaro::Game::CollidableObject;
using platform::Vec3;
using ::testing::ElementsAre;

// The fixture's scene with the game's own templates.
class ObstacleAssets {
public:
    ObstacleAssets() {
        std::filesystem::create_directory_symlink(test::FixturesDir() / "obstacles" / "scenes", _dir / "scenes");
        std::filesystem::create_directory_symlink(test::AssetsDir() / "templates", _dir / "templates");
    }
    const std::filesystem::path& path() const { return _dir.path(); }

private:
    test::TempDir _dir;
};

struct Yard {
    Yard() : game({.assets = assets.path(), .scene = "Obstacles"}) { game.RunFrames(2); }

    platform::GameObject* post() { return game.Object("/Post"); }
    platform::AudioSource& sound() { return *game.Get<platform::AudioSource>("/Post"); }
    std::size_t sparks() { return game.Get<platform::ParticleSystem>("/Post")->particleCount(); }
    platform::Rigidbody& ball(const char* path = "/Ball") { return *game.Get<platform::Rigidbody>(path); }
    // A hit of the post as the physics reports it.
    void Hit(const char* by = "/Ball") {
        platform::Collision hit;
        hit.gameObject = game.Object(by);
        game.Get<CollidableObject>("/Post")->OnCollisionEnter(hit);
    }
    // The "True"/"False" lines the post has logged so far.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::istringstream out(game.out());
        for (std::string line; std::getline(out, line);)
            if (line == "[info] True" || line == "[info] False") lines.push_back(line.substr(7));
        return lines;
    }
    void Roll(const char* path, Vec3 from, Vec3 velocity) {
        game.Object(path)->transform().SetPosition(from);
        game.RunFrames(1);
        ball(path).SetVelocity(velocity);
    }

    ObstacleAssets assets;
    test::HeadlessGame game;
};

TEST(CollidableObject, AHitWhileItsSoundPlaysSparksWithoutANewSound) {
    Yard yard;
    ASSERT_TRUE(yard.game.booted()) << yard.game.err();
    yard.Hit();
    EXPECT_EQ(yard.sound().clip, "synth:impact seconds=1");
    EXPECT_TRUE(yard.sound().isPlaying());
    const std::size_t oneBurst = yard.sparks();
    EXPECT_EQ(oneBurst, 10u);
    yard.game.RunSeconds(0.1);
    yard.Hit();
    EXPECT_EQ(yard.sparks(), 2 * oneBurst) << "particles for both hits";
    EXPECT_EQ(yard.sound().clip, "synth:impact seconds=1") << "the first clip still plays";
    EXPECT_THAT(yard.Log(), ElementsAre("False", "True"));
    yard.game.RunSeconds(1.0);
    yard.Hit();
    EXPECT_EQ(yard.sound().clip, "synth:beep") << "once it has ended, the next clip";
}

TEST(CollidableObject, PlaysItsClipsInOrderOnceThenOnlySparks) {
    Yard yard;
    std::vector<std::string> heard;
    for (int hit = 0; hit < 5; ++hit) {
        yard.Hit();
        yard.game.RunFrames(1);
        heard.push_back(yard.sound().isPlaying() ? yard.sound().clip : "silence");
        yard.game.RunSeconds(1.2);  // longer than any clip
    }
    EXPECT_THAT(heard, ElementsAre("synth:impact seconds=1", "synth:beep", "synth:coin", "silence", "silence"));
    EXPECT_THAT(yard.Log(), ElementsAre("False", "False", "False", "False", "False"));
}

TEST(CollidableObject, OnlyThePlayerCountsAndAHitObstacleGoesOnceThePlayerIsClear) {
    Yard yard;
    // Another body knocks the post: nothing happens, and the post does not count as hit.
    yard.Roll("/Stray", {0.0f, 0.5f, -3.0f}, {0.0f, 0.0f, 8.0f});
    yard.game.RunSeconds(1.0);
    EXPECT_TRUE(yard.Log().empty());
    EXPECT_EQ(yard.sparks(), 0u);
    // The player rolls through the trigger sphere (5 m here) past the post, and out again.
    yard.Roll("/Ball", {-8.0f, 0.5f, 2.0f}, {12.0f, 0.0f, 0.0f});
    yard.game.RunSeconds(2.0);
    ASSERT_GT(yard.game.Object("/Ball")->transform().position().x, 6.0f) << "out of the sphere again";
    ASSERT_NE(yard.post(), nullptr) << "never touched, so it stays";
    EXPECT_TRUE(yard.Log().empty());

    // The player hits it: sparks and a sound, and it is gone once the ball is out of the sphere.
    yard.Roll("/Ball", {-3.0f, 0.5f, 0.0f}, {6.0f, 0.0f, 0.0f});
    ASSERT_TRUE(yard.game.RunUntil([&] { return !yard.Log().empty(); }, 3.0));
    EXPECT_GT(yard.sparks(), 0u);
    EXPECT_TRUE(yard.sound().isPlaying());
    yard.game.RunSeconds(0.5);
    ASSERT_NE(yard.post(), nullptr) << "the ball is still inside the sphere";
    yard.game.Object("/Ball")->transform().SetPosition({-12.0f, 0.5f, 0.0f});
    yard.game.RunFrames(3);
    EXPECT_EQ(yard.post(), nullptr);
}

TEST(CollidableObject, TheTriggerSphereIsInTheObstaclesOwnUnits) {
    Yard yard;
    auto* sphere = yard.game.Object("/Cone")->GetComponent<platform::SphereCollider>();
    ASSERT_NE(sphere, nullptr) << "added on its first frame";
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_EQ(sphere->radius, CollidableObject::SphereRadius);
    EXPECT_FLOAT_EQ(yard.game.Object("/Cone")->transform().lossyScale().x * sphere->radius, 10.0f)
        << "the cone's scale makes it 10 m";
}

TEST(Finish, ABodyWithoutAVehicleControllerOpensNothing) {
    Yard yard;
    yard.Roll("/Ball", {-8.0f, 0.5f, -30.0f}, {10.0f, 0.0f, 0.0f});
    yard.game.RunSeconds(2.0);
    ASSERT_GT(yard.game.Object("/Ball")->transform().position().x, 3.0f) << "rolled through the volume";
    EXPECT_FALSE(yard.game.Object("/Window")->activeSelf());
}

}  // namespace
