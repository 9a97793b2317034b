#pragma once
// One texture for the whole UI: code-drawn sprites, the font atlases and a white
// patch for plain colours share it, so a screen of buttons and labels draws in a
// handful of batches instead of one per texture change. The texture is as tall as its
// entries need (a power of two, up to kSize) and grows on the device when more arrive. Its
// entries are white shapes, glyphs and grey PNG sprites, so it keeps grey and alpha only (a PNG
// sprite in colour is drawn from a texture of its own).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/image.h"
#include "platform/render/renderer.h"

namespace platform::render {

class UiAtlas {
public:
    static constexpr int kSize = 2048;

    struct Region {
        Rect uv;            // u over the atlas's width, v over kSize (its height when full)
        glm::ivec2 pixels;  // the entry's own size
    };

    struct Synced {
        TextureId texture;
        float vScale = 1.0f;  // turns a Region's v into the texture's, at its present height
    };

    // `keepPixels` false (headless runs) packs the same regions without drawing them. The
    // atlas keeps no copy of its pixels: each entry goes to the texture once, at the next Sync.
    explicit UiAtlas(bool keepPixels);

    const Region* Find(const std::string& key) const;
    // Packs `image` (or only its size when pixels are not kept); null when the atlas is full.
    const Region* Add(const std::string& key, const Image& image, glm::ivec2 size);
    // Where plain colours sample: the middle of a white patch.
    Rect white() const { return _white; }

    // Writes the entries added since the last call into the texture (made at the first call,
    // grown when they need more rows); returns the texture to draw with and how to scale v.
    Synced Sync(Renderer& renderer);

private:
    struct Pending {
        glm::ivec2 at;  // top-left of the padded entry
        Image image;    // the entry with its padding, transparent black around it
    };
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;  // where the next entry starts
    };
    int Bottom() const;  // of the lowest shelf

    bool _keepPixels;
    std::vector<Pending> _pending;
    std::map<std::string, Region, std::less<>> _regions;
    Rect _white;
    std::vector<Shelf> _shelves;
    TextureId _texture;
    int _height = 0;  // of the texture
};

}  // namespace platform::render
