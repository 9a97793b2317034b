#pragma once
// Text from a TrueType font: one baked glyph atlas, and layout of UTF-8 text into quads.
//
// The atlas is a signed distance field, so one bake serves small labels and large titles
// alike: RGB is white, and alpha encodes the distance d to the glyph outline, in atlas pixels
// and positive inside, as  alpha / 255 = 0.5 + d / (2 * DistanceSpread()),  clamped. A shader
// draws the outline at alpha 0.5, e.g. smoothstep(0.5 - w, 0.5 + w, a) with w = fwidth(a).
//
// Baked: printable ASCII, Latin-1 and a few symbols (– — ‘ ’ “ ” • … € ™ ← ↑ → ↓ ★ ✓) that the
// font has. Anything else draws the font's missing-glyph box; invalid UTF-8 becomes U+FFFD,
// which draws that box too.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/image.h"

namespace platform::render {

enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 16.0f;   // em size in pixels, as a CSS font-size
    glm::vec2 box{0.0f};  // width and height in pixels the text is aligned (and wrapped) in
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wrap = false;         // break lines at spaces (or inside a word too long for a line) to fit box.x
    float lineSpacing = 1.0f;  // times the font's own line height
};

// One glyph to draw. Screen pixels are relative to the box's top-left, y down; the quad
// includes the distance field's margin around the glyph. UV (0, 0) is the atlas image's
// first pixel (rows top to bottom).
struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

class Font {
public:
    // Folders of baked glyph files, each named after the font's contents, the bake size and
    // the bake's version. Either may be empty.
    struct BakedGlyphs {
        std::filesystem::path shipped;  // baked by the build, read only
        std::filesystem::path cache;    // read after `shipped`; a fresh bake is written here
    };

    // Reads (as an asset) and bakes the font (about 150 ms for DejaVu Sans), unless a baked
    // file of it can be read back (a few milliseconds). stb_truetype trusts the file, so load
    // only the game's own fonts. A baked file that cannot be read or written only costs the bake.
    static std::optional<Font> Load(const std::filesystem::path& ttf, std::string& error,
                                    const BakedGlyphs& baked = {});
    static std::optional<Font> FromBytes(std::vector<unsigned char> ttf, std::string& error,
                                         const BakedGlyphs& baked = {});

    // The atlas as an image (kept as its alpha alone until taken).
    Image Atlas() const;
    // Moves the atlas out (to a texture): layout still works, Atlas() is empty afterwards, for
    // every copy of this font.
    Image TakeAtlas();
    std::size_t MemoryBytes() const;  // the glyph and kerning tables, and the atlas if kept
    float BakeSize() const;        // em size in pixels the atlas was drawn at
    float DistanceSpread() const;  // atlas pixels from the outline to alpha 1 (or 0)

    // Lines break at '\n' always, and at spaces when style.wrap is set; spaces at the end of
    // a line take no room. Kerning applies between neighbours on a line.
    std::vector<GlyphQuad> Layout(std::string_view utf8, const TextStyle& style) const;

    // Width of the widest line and height from the first line's ascent to the last line's
    // descent; {0, 0} for empty text.
    glm::vec2 Measure(std::string_view utf8, const TextStyle& style) const;

private:
    struct Data;
    explicit Font(std::shared_ptr<Data> data);

    std::shared_ptr<Data> _data;  // copies share it; only TakeAtlas changes it
};

}  // namespace platform::render
