#include "platform/render/ui_atlas.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::render {
namespace {

// Gaps between entries, so linear filtering never reads a neighbour.
constexpr int kPadding = 2;
constexpr int kMinHeight = 64;

}  // namespace

UiAtlas::UiAtlas(bool keepPixels) : _keepPixels(keepPixels) {
    Image white;
    white.width = white.height = 8;
    white.rgba.assign(8 * 8 * 4, 255);
    const Region* patch = Add("white", white, {8, 8});
    const float texel = 1.0f / kSize;
    _white = {patch->uv.x + 3 * texel, patch->uv.y + 3 * texel, 2 * texel, 2 * texel};
}

const UiAtlas::Region* UiAtlas::Find(const std::string& key) const {
    auto it = _regions.find(key);
    return it == _regions.end() ? nullptr : &it->second;
}

const UiAtlas::Region* UiAtlas::Add(const std::string& key, const Image& image, glm::ivec2 size) {
    if (const Region* existing = Find(key)) return existing;
    if (size.x <= 0 || size.y <= 0 || size.x > kSize - 2 * kPadding || size.y > kSize - 2 * kPadding) return nullptr;
    // Shelf packing, first fit: rows of entries left to right; an entry goes on the first shelf
    // with room and height for it (the last one may grow taller), else on a new one below. Small
    // sprites fill the rows beside the tall font atlases instead of opening rows of their own.
    const glm::ivec2 box = size + 2 * kPadding;
    Shelf* shelf = nullptr;
    for (Shelf& candidate : _shelves) {
        const bool last = &candidate == &_shelves.back();
        if (candidate.x + box.x <= kSize && (box.y <= candidate.height || (last && candidate.y + box.y <= kSize))) {
            shelf = &candidate;
            break;
        }
    }
    if (shelf == nullptr) {
        if (Bottom() + box.y > kSize) return nullptr;
        shelf = &_shelves.emplace_back(Shelf{Bottom(), 0, 0});
    }
    const int x = shelf->x + kPadding;
    const int y = shelf->y + kPadding;
    shelf->x += box.x;
    shelf->height = std::max(shelf->height, box.y);
    if (_keepPixels) {
        Pending& entry = _pending.emplace_back(Pending{{x - kPadding, y - kPadding}, {}});
        Image& padded = entry.image;
        padded.width = size.x + 2 * kPadding;
        padded.height = size.y + 2 * kPadding;
        padded.rgba.assign(static_cast<std::size_t>(padded.width) * padded.height * 4, 0);
        if (image.width == size.x && image.height == size.y &&
            image.rgba.size() == static_cast<std::size_t>(size.x) * size.y * 4)
            for (int row = 0; row < size.y; ++row)
                std::memcpy(&padded.rgba[(static_cast<std::size_t>(row + kPadding) * padded.width + kPadding) * 4],
                            &image.rgba[static_cast<std::size_t>(row) * size.x * 4], static_cast<std::size_t>(size.x) * 4);
    }
    const float inv = 1.0f / kSize;
    auto at = [inv](int v) { return static_cast<float>(v) * inv; };
    Region region{{at(x), at(y), at(size.x), at(size.y)}, size};
    return &_regions.emplace(key, region).first->second;
}

int UiAtlas::Bottom() const { return _shelves.empty() ? 0 : _shelves.back().y + _shelves.back().height; }

UiAtlas::Synced UiAtlas::Sync(Renderer& renderer) {
    // Powers of two keep v exact when scaled.
    const int height = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(Bottom(), kMinHeight))));
    if (!_texture) {
        _texture = renderer.CreateTexture({kSize, height}, true, Texels::GreyAlpha);
        _height = height;
    } else if (height > _height) {
        renderer.ResizeTexture(_texture, {kSize, height});
        _height = height;
    }
    for (const Pending& entry : _pending) renderer.UpdateTexture(_texture, entry.at, entry.image);
    _pending.clear();
    return {_texture, static_cast<float>(kSize) / static_cast<float>(_height)};
}

}  // namespace platform::render
