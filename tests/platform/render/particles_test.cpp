// Particle systems: bursts, steady emission, lifetimes, stopping.
#include <gtest/gtest.h>

#include "platform/render/effects.h"
#include "support/test_support.h"

namespace {

TEST(ParticleSystem, BurstsEmitsAtItsRateAndLetsParticlesDie) {
    test::HeadlessGame game({.scene = "City"});
    auto& object = game.engine().CreateObject("Sparks");
    object.transform().SetPosition({0, 1, 0});
    auto& sparks = object.AddComponent<platform::ParticleSystem>();
    sparks.burst = 10;
    sparks.rate = 60.0f;
    sparks.duration = 0.5f;
    sparks.lifetime = 1.0f;
    // Without gravity or spread the particles keep to a vertical line, which the position checks
    // below depend on.
    sparks.gravity = 0.0f;
    sparks.spread = 0.0f;

    sparks.Play();
    EXPECT_EQ(sparks.particleCount(), 10u) << "the burst comes at once";
    EXPECT_TRUE(sparks.isPlaying());
    game.RunSeconds(0.5);
    // 10 + 60 * 0.5 = 40, and none has died yet because a lifetime is twice the duration; the
    // tolerance absorbs frame rounding.
    EXPECT_NEAR(static_cast<double>(sparks.particleCount()), 10.0 + 30.0, 2.0) << "60 a second for half a second";
    EXPECT_FALSE(sparks.isPlaying());
    for (const auto& p : sparks.particles()) {
        EXPECT_GE(p.position.y, 1.0f) << "straight up with no spread";
        EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    }
    // Outlasts the one-second lifetime of even the last particle emitted.
    game.RunSeconds(1.1);
    EXPECT_EQ(sparks.particleCount(), 0u) << "each lives a second";

    sparks.loop = true;
    sparks.Play();
    // Four durations long, so a single unlooped cycle would have ended and its particles died by
    // now.
    game.RunSeconds(2.0);
    EXPECT_TRUE(sparks.isPlaying());
    EXPECT_GT(sparks.particleCount(), 40u);
    sparks.Stop();
    game.RunSeconds(1.1);
    EXPECT_EQ(sparks.particleCount(), 0u);
}

}  // namespace
