/*
 * Turns a list of UI quads into shared vertex, index and batch arrays, keeping the list's order so
 * that later quads draw over earlier ones. Each visible quad is split on x and y separately into
 * one or three spans, which together form a grid of one to nine cells. The cells are clipped one
 * by one, and what survives becomes four vertices and six indices. A quad's new indices then
 * either extend the last batch or start another.
 */
#include "platform/render/gl/ui_geometry.h"

#include <algorithm>
#include <array>

namespace platform::render::gl {

namespace {

// One axis of a 9-slice: three spans in pixels and the matching texture coordinates.
struct Cuts {
    // Edges, not spans: `spans` + 1 entries are in use, so with one span the last two stay zero
    // and must not be read.
    std::array<float, 4> pixel{};
    std::array<float, 4> uv{};
    int spans = 1;
};

// Borders are in texels of the texture, while start and length are in pixels. With start 100,
// length 60, borders 10 and 20, scale 1, uv 0..1 and 64 texels, the pixel edges are 100, 110, 140,
// 160 and the uv edges 0, 0.15625, 0.6875, 1.
Cuts SliceAxis(float start, float length, float uvStart, float uvLength, float borderLow, float borderHigh,
               float scale, int texturePixels) {
    Cuts cuts;
    // A quad without a texture arrives with 0 texels and leaves here, before the division by
    // `texturePixels` below.
    if ((borderLow <= 0.0f && borderHigh <= 0.0f) || texturePixels <= 0) {
        cuts.pixel = {start, start + length, 0.0f, 0.0f};
        cuts.uv = {uvStart, uvStart + uvLength, 0.0f, 0.0f};
        return cuts;
    }
    float low = std::max(borderLow, 0.0f) * scale;
    float high = std::max(borderHigh, 0.0f) * scale;
    // Borders wider than the quad shrink together, as a button squashed below its border size.
    if (low + high > length) {
        // Borders of 30 and 10 on a length of 20 give k = 0.5, so 15 and 5, and the middle span
        // has no width left.
        const float k = length / (low + high);
        low *= k;
        high *= k;
    }
    const float texel = 1.0f / static_cast<float>(texturePixels);
    cuts.pixel = {start, start + low, start + length - high, start + length};
    // The uv cuts use the borders before scaling and shrinking, so a squashed corner still shows
    // its whole piece of the texture.
    cuts.uv = {uvStart, uvStart + std::max(borderLow, 0.0f) * texel,
               uvStart + uvLength - std::max(borderHigh, 0.0f) * texel, uvStart + uvLength};
    cuts.spans = 3;
    return cuts;
}

// [a0, a1] cut to [lo, hi]; t0/t1 say where the cut ends sit between a0 and a1.
bool ClipSpan(float a0, float a1, float lo, float hi, float& t0, float& t1) {
    const float c0 = std::max(a0, lo);
    const float c1 = std::min(a1, hi);
    // Spans that only touch count as empty. Past this line a1 > a0 holds, so the divisions have a
    // positive divisor. Cutting 10..20 to 15..40 gives t0 = 0.5 and t1 = 1.
    if (c1 <= c0 || a1 <= a0) return false;
    t0 = (c0 - a0) / (a1 - a0);
    t1 = (c1 - a0) / (a1 - a0);
    return true;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void BuildUiGeometry(const std::vector<UiQuad>& quads, const ResourceRegistry& resources, UiGeometry& out) {
    out.vertices.clear();
    out.indices.clear();
    out.batches.clear();

    for (const UiQuad& quad : quads) {
        const Rect& r = quad.rect;
        if (r.width <= 0.0f || r.height <= 0.0f || quad.color.a <= 0.0f || quad.radialFill <= 0.0f) continue;

        const TextureInfo* texture = resources.Texture(quad.texture);
        // An unknown texture falls back to the empty id, so such quads can share a batch with
        // untextured ones.
        const TextureId textureId = texture != nullptr ? quad.texture : TextureId{};
        const glm::ivec2 texels = texture != nullptr ? texture->size : glm::ivec2(0);
        const Cuts xs = SliceAxis(r.x, r.width, quad.uv.x, quad.uv.width, quad.sliceInsets.x, quad.sliceInsets.z,
                                  quad.sliceScale, texels.x);
        const Cuts ys = SliceAxis(r.y, r.height, quad.uv.y, quad.uv.height, quad.sliceInsets.y, quad.sliceInsets.w,
                                  quad.sliceScale, texels.y);
        // Without a clip rect the quad is clipped to itself, which cuts nothing away.
        const Rect clip = quad.clip.value_or(r);
        const glm::vec4 params{std::min(quad.radialFill, 1.0f), quad.sdfThreshold, quad.sdfSmoothing,
                               quad.sdf ? 1.0f : 0.0f};

        const auto firstIndex = static_cast<std::uint32_t>(out.indices.size());
        for (int row = 0; row < ys.spans; ++row) {
            for (int col = 0; col < xs.spans; ++col) {
                const float x0 = xs.pixel[col], x1 = xs.pixel[col + 1];
                const float y0 = ys.pixel[row], y1 = ys.pixel[row + 1];
                float tx0 = 0, tx1 = 0, ty0 = 0, ty1 = 0;
                if (!ClipSpan(x0, x1, clip.x, clip.x + clip.width, tx0, tx1)) continue;
                if (!ClipSpan(y0, y1, clip.y, clip.y + clip.height, ty0, ty1)) continue;

                const float px0 = Lerp(x0, x1, tx0), px1 = Lerp(x0, x1, tx1);
                const float py0 = Lerp(y0, y1, ty0), py1 = Lerp(y0, y1, ty1);
                const float u0 = Lerp(xs.uv[col], xs.uv[col + 1], tx0), u1 = Lerp(xs.uv[col], xs.uv[col + 1], tx1);
                const float v0 = Lerp(ys.uv[row], ys.uv[row + 1], ty0), v1 = Lerp(ys.uv[row], ys.uv[row + 1], ty1);

                // Indices count from the start of the whole vertex array, so batches need no
                // vertex offset of their own.
                const auto base = static_cast<std::uint32_t>(out.vertices.size());
                const auto corner = [&](float px, float py, float u, float v) {
                    out.vertices.push_back(
                        UiVertex{{px, py}, {u, v}, quad.color, {(px - r.x) / r.width, (py - r.y) / r.height}, params});
                };
                corner(px0, py0, u0, v0);
                corner(px1, py0, u1, v0);
                corner(px1, py1, u1, v1);
                corner(px0, py1, u0, v1);
                for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
            }
        }

        const auto added = static_cast<std::uint32_t>(out.indices.size()) - firstIndex;
        // A quad that was clipped away entirely leaves no empty batch and does not interrupt a
        // run.
        if (added == 0) continue;
        // Only the last batch may grow, since joining an earlier one would change the draw order:
        // textures A, A, B, A make three batches. The new indices directly follow that batch's
        // own, so raising its count is enough.
        if (!out.batches.empty() && out.batches.back().texture == textureId) {
            out.batches.back().indexCount += added;
        } else {
            out.batches.push_back(UiBatch{textureId, firstIndex, added});
        }
    }
}

}  // namespace platform::render::gl
