#pragma once
// Small frames that between them hold one draw of every kind the renderer issues: the sun's
// shadow and opaque instances (static and moving, plain and textured); transparent ones
// alpha-blended and additive, a mirror floor, projectors and particles of both blends; bloom and
// light shafts.
// Drawn before the game needs them, they have the GL driver build the shader variants those
// draws use then, not in the first frame of a 3D scene. Each slice costs a frame's time or so.
#include "platform/render/renderer.h"

namespace platform::render::gl {

inline constexpr int kWarmUpSlices = 3;

// Slice 0 .. kWarmUpSlices - 1. `box` is a unit box; `texture` a small linear one, as mesh
// materials use.
Frame WarmUpFrame(int slice, MeshId box, TextureId texture);

}  // namespace platform::render::gl
