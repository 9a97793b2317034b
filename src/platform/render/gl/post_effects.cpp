/*
 * Turns a camera's finished scene colour and depth into pixels of the back buffer by walking the
 * plan's pass list in order. Each pass puts a program in use, sets its uniforms, binds its inputs
 * and draws one full-screen triangle, and later passes read the targets earlier ones wrote. The
 * targets must already be fitted to the same plan, because their sizes and number are taken on
 * trust here.
 */
#include "platform/render/gl/post_effects.h"

#include "platform/render/gl/shaders.h"

namespace platform::render::gl {

namespace {

// Both the blur shader's loop count and the divisor between the two step sizes, so the second
// pass's 16 taps together span one step of the first.
constexpr int kShaftTaps = 16;
constexpr float kShaftReach = 0.75f;  // share of the way to the sun the first blur pass covers

glm::vec2 Texel(glm::ivec2 size) { return 1.0f / glm::vec2(size); }

// GL keeps one viewport across framebuffer binds, so it is set again for each target size. The
// program and its input textures must be in place before the call.
void DrawInto(const ColorTarget& target, Stats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer.Name());
    glViewport(0, 0, target.size.x, target.size.y);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
}

}  // namespace

// The sampler units listed here must match the units Run hands to BindTarget. kBoxSample goes
// ahead of the bloom fragments because it declares the BoxSample function and the variables they
// use.
PostEffects::PostEffects(std::string_view header)
    : _bright("bloom bright", header, {shaders::kFullScreenVertex},
              {shaders::kBoxSample, shaders::kBloomBrightFragment}, {{"uSource", 0}}),
      _resample("bloom resample", header, {shaders::kFullScreenVertex},
                {shaders::kBoxSample, shaders::kBloomResampleFragment}, {{"uSource", 0}}),
      _shaftMask("shaft mask", header, {shaders::kFullScreenVertex}, {shaders::kShaftMaskFragment}, {{"uDepth", 0}}),
      _shaftBlur("shaft blur", header, {shaders::kFullScreenVertex}, {shaders::kShaftBlurFragment}, {{"uSource", 0}}),
      _composite("composite", header, {shaders::kFullScreenVertex}, {shaders::kCompositeFragment},
                 {{"uScene", 0}, {"uBloom", 1}, {"uShafts", 2}}),
      _black(SolidTexture({0, 0, 0, 0})) {}

void PostEffects::Run(const CameraPlan& plan, const Camera& camera, const Sun& sun, const CameraTargets& targets,
                      Stats& stats) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(_empty.Name());
    const glm::vec2 sunAt = camera.lightShafts.sunScreenPosition;
    for (const PostPass& pass : plan.post) {
        switch (pass.step) {
            case PostStep::BloomBright:
                _bright.Use();
                // The box filter steps in texels of the image it reads, so this is the scene's
                // size and not that of the bloom level drawn into.
                _bright.Set("uTexel", Texel(plan.target));
                _bright.Set("uThreshold", camera.bloom.threshold);
                BindTarget(0, targets.Color());
                DrawInto(targets.Bloom(0), stats);
                break;
            case PostStep::BloomDown:
            case PostStep::BloomUp: {
                const bool up = pass.step == PostStep::BloomUp;
                // At index 1 a down pass reads level 0 and an up pass reads level 2, so down
                // passes start at index 1 and up passes stop one short of the last level.
                const ColorTarget& source = targets.Bloom(up ? pass.index + 1 : pass.index - 1);
                // Going up, each level is added onto the one below it.
                if (up) {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_ONE, GL_ONE);
                }
                _resample.Use();
                _resample.Set("uTexel", Texel(source.size));
                BindTarget(0, source.texture.Name());
                DrawInto(targets.Bloom(pass.index), stats);
                // Later passes must overwrite their targets, which still hold the previous frame's
                // contents.
                glDisable(GL_BLEND);
                break;
            }
            case PostStep::ShaftMask:
                _shaftMask.Use();
                _shaftMask.Set("uSun", sunAt);
                _shaftMask.Set("uAspect", static_cast<float>(plan.viewport.z) / static_cast<float>(plan.viewport.w));
                BindTarget(0, targets.Depth());
                DrawInto(targets.Shafts(0), stats);
                break;
            case PostStep::ShaftBlur: {
                _shaftBlur.Use();
                _shaftBlur.Set("uSun", sunAt);
                _shaftBlur.Set("uTaps", kShaftTaps);
                // The second pass steps a tap count finer, filling in between the first pass's taps.
                const float step = kShaftReach / static_cast<float>(kShaftTaps);
                // With 16 taps the first step is 0.75 / 16 = 0.047 of the way to the sun, and the
                // second 0.047 / 16 = 0.0029.
                _shaftBlur.Set("uStep", pass.index == 0 ? step : step / static_cast<float>(kShaftTaps));
                // The two targets swap roles: pass 0 reads 0 and writes 1, pass 1 reads 1 and
                // writes 0. A pass never samples the texture it draws into, which GL leaves
                // undefined.
                BindTarget(0, targets.Shafts(pass.index % 2).texture.Name());
                DrawInto(targets.Shafts((pass.index + 1) % 2), stats);
                break;
            }
            case PostStep::Composite: {
                // An effect that is off has no target to read, so it gets the black texture as
                // well as a zero factor.
                const bool bloom = !plan.bloomLevels.empty();
                const bool shafts = plan.shaftSize != glm::ivec2(0);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glViewport(plan.viewport.x, plan.viewport.y, plan.viewport.z, plan.viewport.w);
                // The target holds premultiplied colour, so overlay cameras blend over earlier ones.
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                _composite.Use();
                _composite.Set("uBloomStrength", bloom ? camera.bloom.strength : 0.0f);
                _composite.Set("uShaftColor",
                               shafts ? sun.color * sun.intensity * camera.lightShafts.strength : glm::vec3(0.0f));
                BindTarget(0, targets.Color());
                BindTarget(1, bloom ? targets.Bloom(0).texture.Name() : _black.Name());
                BindTarget(2, shafts ? targets.Shafts(kShaftBlurPasses % 2).texture.Name() : _black.Name());
                glDrawArrays(GL_TRIANGLES, 0, 3);
                ++stats.drawCalls;
                ++stats.triangles;
                break;
            }
        }
    }
}

}  // namespace platform::render::gl
