#pragma once
// UI sprites drawn by code: white shapes on a transparent background (the renderer tints
// them), anti-aliased from a signed distance, at an exact pixel size. Colour stays white
// under transparent pixels too, so filtering never darkens the edges.
//
// Scene data names a sprite in a short text form or as an object:
//   "shape:star size:48"   "shape:roundedBox size:256x96 radius:24 border:4"
//   {"shape":"roundedBox","size":[256,96],"radius":24}
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/result.h"
#include "platform/render/image.h"

namespace platform::render {

enum class SpriteShape {
    RoundedBox,  // fills the whole image; `radius` rounds its corners
    Circle,
    Ring,   // a circle's outline, `border` thick (an eighth of the size when 0)
    Star,   // five points, one up
    Lock,   // a padlock
    Arrow,  // points right; the renderer mirrors it for left
    Car,    // side view, facing right
    Gear,
    Check,  // a check mark
};

struct SpriteDesc {
    SpriteShape shape = SpriteShape::RoundedBox;
    int width = 64;
    int height = 64;
    float radius = 0.0f;  // pixels
    float border = 0.0f;  // pixels; above 0 draws only an outline of this width
};

// Shapes other than the rounded box keep their proportions, centred in the image.
Image DrawSprite(const SpriteDesc& desc);

// How far in from each edge the rounded box's corners reach: stretching only the parts
// between these insets scales a button without stretching its corners.
struct NineSlice {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Only rounded boxes slice; other shapes scale as a whole.
std::optional<NineSlice> SliceInsets(const SpriteDesc& desc);

// Takes the short text form (a JSON string) or an object. Shape names: roundedBox, circle,
// ring, star, lock, arrow, car, gear, check. Fields: shape (required), size (N or WxH /
// [W,H], 1 to 4096 pixels, 64 when omitted), radius (roundedBox only), border. Fails on an
// unknown shape or field or a bad value.
Result<SpriteDesc> ParseSpriteDesc(const nlohmann::json& value);

}  // namespace platform::render
