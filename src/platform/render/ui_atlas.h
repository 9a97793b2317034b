#pragma once
// One texture for the whole UI: code-drawn sprites, the font atlases and a white
// patch for plain colours share it, so a screen of buttons and labels draws in a
// handful of batches instead of one per texture change.
#include <map>
#include <optional>
#include <string>

#include "platform/render/image.h"
#include "platform/render/renderer.h"

namespace platform::render {

class UiAtlas {
public:
    static constexpr int kSize = 2048;

    struct Region {
        Rect uv;            // in the atlas, 0..1
        glm::ivec2 pixels;  // the entry's own size
    };

    // `keepPixels` false (headless runs) packs the same regions without drawing them.
    explicit UiAtlas(bool keepPixels);

    const Region* Find(const std::string& key) const;
    // Packs `image` (or only its size when pixels are not kept); null when the atlas is full.
    const Region* Add(const std::string& key, const Image& image, glm::ivec2 size);
    // Where plain colours sample: the middle of a white patch.
    Rect white() const { return _white; }

    // Uploads the atlas if it changed since the last call; returns the texture to draw with.
    TextureId Sync(Renderer& renderer);

private:
    bool _keepPixels;
    Image _image;
    std::map<std::string, Region, std::less<>> _regions;
    Rect _white;
    int _shelfX = 0;
    int _shelfY = 0;
    int _shelfHeight = 0;
    bool _dirty = true;
    TextureId _texture;
};

}  // namespace platform::render
