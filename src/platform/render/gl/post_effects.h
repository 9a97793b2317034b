#pragma once
// The last steps of a camera: bloom (threshold, a down and up chain at half size and
// smaller), light shafts (sky mask around the sun, two radial blurs at quarter size) and the
// composite of all of it into the camera's viewport of the back buffer.
#include <string_view>

#include "platform/render/gl/draw_plan.h"
#include "platform/render/gl/gl_objects.h"
#include "platform/render/gl/render_targets.h"
#include "platform/render/gl/shader_program.h"
#include "platform/render/renderer.h"

namespace platform::render::gl {

class PostEffects {
public:
    explicit PostEffects(std::string_view shaderHeader);

    // Runs plan.post, counting each full-screen draw into `stats`. Leaves blending on and
    // depth testing and culling off.
    void Run(const CameraPlan& plan, const Camera& camera, const Sun& sun, const CameraTargets& targets,
             Stats& stats);

private:
    ShaderProgram _bright;
    ShaderProgram _resample;
    ShaderProgram _shaftMask;
    ShaderProgram _shaftBlur;
    ShaderProgram _composite;
    Texture _black;  // stands in for effects that are off
    VertexArray _empty;  // full-screen triangles need no vertex data, but core GL wants a VAO bound
};

}  // namespace platform::render::gl
