/*
 * Bakes a TrueType font into one distance-field atlas and lays out UTF-8 text as quads over it.
 * FromBytes reads the metrics, then takes glyphs, kerning and atlas from a shipped or cached file
 * if one fits, else bakes them and saves the result to the cache folder. From then on layout works
 * from Data alone. Layout and Measure both go through Data::Set, which decodes the text, places
 * glyphs in font units and breaks lines, so the measured size and the drawn quads agree.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <unordered_map>
#include <utility>

#include <stb_truetype.h>

#include "platform/system/system.h"

namespace platform::render {
namespace {

// 48 px keeps titles crisp when scaled up; a 6 px spread leaves room for outlines and soft edges.
constexpr float kBakeSize = 48.0f;
constexpr int kSpread = 6;
constexpr int kAtlasWidth = 1024;
constexpr int kGap = 1;  // between glyphs, so filtering never reads a neighbour

// Fonts and baked glyph files are far smaller; a larger file is not one of ours.
constexpr std::size_t kMaxFileBytes = 32u << 20;

// Bump when the bake or the cache file's layout changes: old cache files are then ignored.
constexpr std::uint32_t kCacheVersion = 2;

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kSymbols[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                 0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2713};

// Printable ASCII, the upper half of Latin-1, then kSymbols, in a fixed order that the bake and
// Save both walk. 0x7F to 0x9F are control codes and left out. kReplacement is not in the list
// either, so Find answers it with the missing-glyph box.
std::vector<char32_t> BakedCodepoints() {
    std::vector<char32_t> out;
    for (char32_t c = 0x20; c < 0x7F; ++c) out.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) out.push_back(c);
    out.insert(out.end(), std::begin(kSymbols), std::end(kSymbols));
    return out;
}

// Each broken sequence (a stray continuation byte, a truncated or overlong sequence, a
// surrogate) becomes one U+FFFD. Carriage returns are dropped so "\r\n" breaks once.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto isContinuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot
        // start a sequence, which is a continuation byte or 0xF8 and above.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82 AC
        // goes from 0x2 through 0x82 to 0x20AC.
        char32_t c = length <= 1 ? lead : lead & (0x7Fu >> length);
        std::size_t k = 1;
        for (; k < length && isContinuation(i + k); ++k) c = (c << 6) | (byte(i + k) & 0x3Fu);
        // The smallest code point that needs each length; anything below it is overlong. C0 80
        // decodes to 0, below 0x80, and is refused.
        constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool valid =
            length > 0 && k == length && c >= kShortest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!valid) {
            c = kReplacement;
            while (isContinuation(i + k)) ++k;
        }
        if (c != '\r') out.push_back(c);
        // k counts the bytes taken and is at least 1, so bad input cannot stall the loop. A
        // sequence cut short stops before the next character: E2 82 41 gives one U+FFFD and then
        // "A".
        i += valid ? length : k;
    }
    return out;
}

struct Glyph {
    int index = 0;           // in the font
    float advance = 0.0f;    // font units
    bool space = false;      // a place to break a line, taking no room at a line's end
    glm::vec2 offset{0.0f};  // bitmap's top-left from the pen on the baseline, bake pixels, y down
    glm::vec2 size{0.0f};    // bake pixels; 0 for glyphs with nothing to draw
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

// One channel: glyph bitmaps, and the atlas as kept (its colour is always white).
struct Bitmap {
    std::vector<unsigned char> alpha;
    int width = 0, height = 0;
};

// Kerning of a glyph pair, keyed by both glyph indices.
using KerningTable = std::unordered_map<std::uint32_t, float>;

// TrueType glyph indices fit 16 bits, so two of them fill one key without clashing: left 5 and
// right 7 give 0x00050007. The order matters, since a pair kerns differently from its reverse.
std::uint32_t PairKey(int left, int right) {
    return static_cast<std::uint32_t>(left) << 16 | static_cast<std::uint32_t>(right & 0xFFFF);
}

Bitmap DistanceField(const stbtt_fontinfo& info, float scale, int glyph, Glyph& out) {
    Bitmap bitmap;
    int x = 0, y = 0;
    // The outline lies at 128 and each pixel of distance changes the value by 128 / kSpread: 3
    // pixels outside gives 64, and 6 pixels outside reaches 0. The bitmap carries kSpread pixels
    // of margin on each side for this.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> pixels(
        stbtt_GetGlyphSDF(&info, scale, glyph, kSpread, 128, 128.0f / kSpread, &bitmap.width, &bitmap.height, &x, &y),
        [](unsigned char* p) { stbtt_FreeSDF(p, nullptr); });
    // A glyph without an outline, such as the space, has no bitmap. Its size stays 0, which is how
    // Layout knows to skip it.
    if (!pixels) return {};
    bitmap.alpha.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(bitmap.width) * bitmap.height);
    out.offset = {static_cast<float>(x), static_cast<float>(y)};
    out.size = {static_cast<float>(bitmap.width), static_cast<float>(bitmap.height)};
    return bitmap;
}

// Shelf packing, tallest first: simple, deterministic and dense enough for one font.
Bitmap PackAtlas(std::vector<Glyph*>& glyphs, const std::vector<Bitmap>& bitmaps) {
    // glyphs and bitmaps are parallel arrays, so only a list of indices is sorted. The stable sort
    // keeps equal heights in input order, which makes the packing repeatable.
    std::vector<std::size_t> order(glyphs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bitmaps[a].height > bitmaps[b].height; });

    std::vector<glm::ivec2> at(glyphs.size());
    int x = kGap, y = kGap, shelf = 0;
    for (const std::size_t i : order) {
        if (bitmaps[i].width == 0) continue;
        // A glyph that would not fit with its gap starts a new shelf below the current one. A 40
        // pixel glyph at x 1 puts the next at x 42.
        if (x + bitmaps[i].width + kGap > kAtlasWidth) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        at[i] = {x, y};
        x += bitmaps[i].width + kGap;
        shelf = std::max(shelf, bitmaps[i].height);
    }

    Bitmap atlas;
    atlas.width = kAtlasWidth;
    // y and shelf describe the last shelf, so the height is only known once everything is placed.
    atlas.height = y + shelf + kGap;
    atlas.alpha.assign(static_cast<std::size_t>(atlas.width) * atlas.height, 0);
    const glm::vec2 extent(static_cast<float>(atlas.width), static_cast<float>(atlas.height));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        for (int row = 0; row < b.height; ++row) {
            for (int column = 0; column < b.width; ++column) {
                atlas.alpha[static_cast<std::size_t>(at[i].y + row) * atlas.width + at[i].x + column] =
                    b.alpha[static_cast<std::size_t>(row) * b.width + column];
            }
        }
        // Row 0 of the atlas is at v 0, so v grows downwards like the offsets. A glyph without a
        // bitmap gets an empty rectangle at the origin.
        glyphs[i]->uvMin = glm::vec2(at[i]) / extent;
        glyphs[i]->uvMax = glm::vec2(at[i] + glm::ivec2(b.width, b.height)) / extent;
    }
    return atlas;
}

// The share of the spare room that goes before the text: a 120 pixel line centred in a 200 pixel
// box starts at 40. Text larger than its box has negative spare room and sticks out on the side
// opposite its alignment, or on both when centred.
float AlignFactor(HorizontalAlign align) {
    return align == HorizontalAlign::Left ? 0.0f : align == HorizontalAlign::Centre ? 0.5f : 1.0f;
}
float AlignFactor(VerticalAlign align) {
    return align == VerticalAlign::Top ? 0.0f : align == VerticalAlign::Middle ? 0.5f : 1.0f;
}

// A half-open range of indices into Typeset::glyphs. Spaces at the end belong to the range but are
// not counted in the width.
struct Line {
    std::size_t begin = 0, end = 0;
    float width = 0.0f;  // font units
};

// Text placed but not yet aligned in its box. The glyph pointers refer into the font's Data, so a
// Typeset must not outlive it. glyphs and left have one entry per decoded character, newlines
// included, while the lines leave the newline entries out.
struct Typeset {
    std::vector<const Glyph*> glyphs;  // nullptr at each '\n'
    std::vector<float> left;           // each glyph's left edge from its paragraph's start, font units
    std::vector<Line> lines;
    float scale = 0.0f;  // pixels per font unit
    glm::vec2 size{0.0f};

    // The room glyphs [from, to) take on a line of their own; spaces at its end take none.
    float Width(std::size_t from, std::size_t to) const {
        while (to > from && glyphs[to - 1]->space) --to;
        // left counts from the paragraph's start, so the position of the first glyph is subtracted
        // to measure a line that begins further on.
        return to > from ? left[to - 1] + glyphs[to - 1]->advance - left[from] : 0.0f;
    }

    void AddLine(std::size_t from, std::size_t to) { lines.push_back({from, to, Width(from, to)}); }

    // Greedy breaking of the paragraph [begin, end): a word that does not fit moves to the
    // next line; a word wider than a whole line is split between glyphs.
    void Break(std::size_t begin, std::size_t end, float maxWidth) {
        std::size_t lineBegin = begin;
        for (std::size_t i = begin; i < end;) {
            std::size_t wordEnd = i;
            while (wordEnd < end && !glyphs[wordEnd]->space) ++wordEnd;
            // With i equal to lineBegin the word already starts the line, and moving it would only
            // add an empty one. For a limit of 100, words of 60 and 50 with a space of 10 need
            // 120, so the second word starts a new line.
            if (i > lineBegin && Width(lineBegin, wordEnd) > maxWidth) {
                AddLine(lineBegin, i);
                lineBegin = i;
            }
            // Each piece keeps at least one glyph, even if that glyph alone is too wide, so the
            // split always ends. What remains of the word stays open as the start of the next
            // line.
            while (wordEnd - lineBegin > 1 && Width(lineBegin, wordEnd) > maxWidth) {
                std::size_t fit = lineBegin + 1;
                while (fit + 1 < wordEnd && Width(lineBegin, fit + 1) <= maxWidth) ++fit;
                AddLine(lineBegin, fit);
                lineBegin = fit;
            }
            // Spaces stay on the line they follow, even past the limit, so a wrapped line does not
            // begin with the space it was broken at.
            for (i = wordEnd; i < end && glyphs[i]->space;) ++i;
        }
        // Also reached for an empty paragraph, so a blank line in the text still takes up its
        // height.
        AddLine(lineBegin, end);
    }
};

// FNV-1a over the font file: the cache file's name, so a changed font is baked afresh.
std::uint64_t ContentHash(const std::vector<unsigned char>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// The hash, bake size, spread and version are all in the name, so changing one of them leads to
// another file. The list of code points and the gap are not: after changing those, raise
// kCacheVersion or old files will still be used.
std::filesystem::path CacheFile(const std::filesystem::path& dir, const std::vector<unsigned char>& ttf) {
    char name[96];
    std::snprintf(name, sizeof name, "font-%016llx-%d-%d-v%u.bin", static_cast<unsigned long long>(ContentHash(ttf)),
                  static_cast<int>(kBakeSize), kSpread, kCacheVersion);
    return dir / name;
}

// Every pair of baked glyphs the font kerns; the font file is not kept once they are known.
KerningTable KernPairs(const stbtt_fontinfo& info, const std::vector<Glyph*>& glyphs) {
    // Tries every ordered pair, at most 208 x 208 = 43,264 lookups, which only a fresh bake pays
    // for. Pairs without kerning are left out, and Kern reads their absence as 0.
    KerningTable table;
    for (const Glyph* left : glyphs)
        for (const Glyph* right : glyphs)
            if (const int kern = stbtt_GetGlyphKernAdvance(&info, left->index, right->index); kern != 0)
                table.emplace(PairKey(left->index, right->index), static_cast<float>(kern));
    return table;
}

// What a bake makes, as stored: the glyphs (the missing-glyph box first), the kerned pairs and
// the atlas's alpha (its colour is always white).
struct CachedGlyph {
    std::uint32_t codepoint;  // 0 for the missing-glyph box
    std::int32_t index;
    float advance;
    std::uint32_t space;
    float offset[2], size[2], uvMin[2], uvMax[2];
};

struct CachedKern {
    std::uint32_t pair;
    float kern;
};

// Start of the file, followed by the glyphs, the kerns and the alpha bytes with nothing between
// them. These structs are copied to and from disk as raw memory, so reordering, adding or resizing
// a field changes the format and needs a new kCacheVersion.
struct CacheHeader {
    char magic[8];
    std::uint32_t version, glyphs, kerns;
    std::int32_t width, height;
};

constexpr char kCacheMagic[8] = {'K', 'P', 'F', 'O', 'N', 'T', '\0', '\0'};

}  // namespace

// Everything layout needs once the font bytes are gone. The scale and the vertical metrics are not
// in the cache file; FromBytes reads them from the font each time.
struct Font::Data {
    float emScale = 0.0f;                                 // pixels per font unit at a 1 px em
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;  // font units
    std::unordered_map<char32_t, Glyph> glyphs;
    Glyph missing;
    KerningTable kerning;
    Bitmap atlas;

    // Returns false for a file that is absent or does not match in every respect, and the caller
    // then tries the next source or bakes. Members are assigned only after the last check, so a
    // refused file leaves the object as it was.
    bool Restore(const std::filesystem::path& file) {
        std::string bytes, error;
        if (!sys::ReadAsset(file, kMaxFileBytes, bytes, error)) return false;
        std::size_t at = 0;
        const auto take = [&](void* to, std::size_t size) {
            // at never passes the end of bytes, so this subtraction cannot wrap.
            if (bytes.size() - at < size) return false;
            std::memcpy(to, bytes.data() + at, size);
            at += size;
            return true;
        };
        CacheHeader header{};
        // The counts are bounded before anything is allocated from them. The order matters: glyphs
        // is held to 4096 before it is squared, so the product stays within 32 bits.
        if (!take(&header, sizeof header) ||
            std::memcmp(header.magic, kCacheMagic, sizeof kCacheMagic) != 0 || header.version != kCacheVersion ||
            header.glyphs == 0 || header.glyphs > 4096 || header.kerns > std::min(header.glyphs * header.glyphs, 1u << 18) ||
            header.width != kAtlasWidth || header.height <= 0 || header.height > 8192)
            return false;
        std::vector<CachedGlyph> stored(header.glyphs);
        std::vector<CachedKern> kerns(header.kerns);
        std::vector<unsigned char> alpha(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height));
        // The sections must use up the file exactly; a short file and one with bytes left over are
        // both refused.
        if (!take(stored.data(), stored.size() * sizeof(CachedGlyph)) ||
            !take(kerns.data(), kerns.size() * sizeof(CachedKern)) || !take(alpha.data(), alpha.size()) ||
            at != bytes.size())
            return false;
        const auto glyph = [](const CachedGlyph& g) {
            return Glyph{g.index, g.advance, g.space != 0, {g.offset[0], g.offset[1]}, {g.size[0], g.size[1]},
                         {g.uvMin[0], g.uvMin[1]}, {g.uvMax[0], g.uvMax[1]}};
        };
        // Save puts the missing-glyph box first under code point 0, and the loop below starts at 1
        // because of it.
        if (stored.front().codepoint != 0) return false;
        missing = glyph(stored.front());
        for (std::size_t i = 1; i < stored.size(); ++i) glyphs.emplace(static_cast<char32_t>(stored[i].codepoint), glyph(stored[i]));
        for (const CachedKern& k : kerns) kerning.emplace(k.pair, k.kern);
        atlas = Bitmap{std::move(alpha), header.width, header.height};
        return true;
    }

    // Written beside and renamed into place, so a reader never sees half a file.
    void Save(const std::filesystem::path& file, const std::vector<char32_t>& order) const {
        // Errors are swallowed throughout: without a cache file the font still works and is only
        // baked again next time.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::filesystem::path partial = file.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            const auto stored = [](char32_t c, const Glyph& g) {
                return CachedGlyph{static_cast<std::uint32_t>(c), g.index, g.advance, g.space ? 1u : 0u,
                                   {g.offset.x, g.offset.y}, {g.size.x, g.size.y}, {g.uvMin.x, g.uvMin.y},
                                   {g.uvMax.x, g.uvMax.y}};
            };
            // The glyphs follow the given order and not that of the hash map, so their order in
            // the file is fixed. Characters the font lacks are skipped.
            std::vector<CachedGlyph> list{stored(0, missing)};
            for (const char32_t c : order)
                if (const auto it = glyphs.find(c); it != glyphs.end()) list.push_back(stored(c, it->second));
            // Sorted, so the same bake writes the same file.
            std::vector<CachedKern> kerns;
            for (const auto& [pair, kern] : kerning) kerns.push_back({pair, kern});
            std::sort(kerns.begin(), kerns.end(), [](const CachedKern& a, const CachedKern& b) { return a.pair < b.pair; });
            CacheHeader header{};
            std::memcpy(header.magic, kCacheMagic, sizeof kCacheMagic);
            header.version = kCacheVersion;
            header.glyphs = static_cast<std::uint32_t>(list.size());
            header.kerns = static_cast<std::uint32_t>(kerns.size());
            header.width = atlas.width;
            header.height = atlas.height;
            out.write(reinterpret_cast<const char*>(&header), sizeof header);
            out.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size() * sizeof(CachedGlyph)));
            out.write(reinterpret_cast<const char*>(kerns.data()), static_cast<std::streamsize>(kerns.size() * sizeof(CachedKern)));
            out.write(reinterpret_cast<const char*>(atlas.alpha.data()), static_cast<std::streamsize>(atlas.alpha.size()));
            if (!out) {
                out.close();
                std::filesystem::remove(partial, ec);
                return;
            }
        }
        // The block above has ended, so the stream is flushed and closed before the file gets its
        // final name.
        std::filesystem::rename(partial, file, ec);
        if (ec) std::filesystem::remove(partial, ec);
    }

    // The reference points into this Data. Typeset keeps such pointers, so glyphs must not be
    // changed while one is in use.
    const Glyph& Find(char32_t c) const {
        const auto it = glyphs.find(c);
        return it == glyphs.end() ? missing : it->second;
    }

    float Kern(const Glyph& left, const Glyph& right) const {
        const auto it = kerning.find(PairKey(left.index, right.index));
        return it == kerning.end() ? 0.0f : it->second;
    }

    // descent is negative for glyphs reaching below the baseline, so subtracting it adds height:
    // ascent 800, descent -200 and gap 90 give 1090 font units at spacing 1.
    float LineAdvance(const TextStyle& style) const { return (ascent - descent + lineGap) * style.lineSpacing; }

    Typeset Set(std::string_view utf8, const TextStyle& style) const {
        Typeset t;
        float pen = 0.0f;
        for (const char32_t c : DecodeUtf8(utf8)) {
            const Glyph* glyph = c == '\n' ? nullptr : &Find(c);
            // A newline starts the pen afresh, and its null entry keeps the next glyph from being
            // kerned against the paragraph before.
            if (glyph == nullptr) {
                pen = 0.0f;
            } else if (!t.glyphs.empty() && t.glyphs.back() != nullptr) {
                pen += Kern(*t.glyphs.back(), *glyph);
            }
            t.glyphs.push_back(glyph);
            t.left.push_back(pen);
            if (glyph != nullptr) pen += glyph->advance;
        }
        // Empty text has no lines and size 0. Leaving here also means that lines.size() - 1 below
        // is never taken of an empty list.
        if (t.glyphs.empty()) return t;

        t.scale = emScale * style.size;
        const bool wrap = style.wrap && style.box.x > 0.0f;
        std::size_t paragraph = 0;
        // Runs one step past the last glyph to close the final paragraph. "ab\n" gives the ranges
        // [0, 2) and [3, 3), so a newline at the end adds an empty line.
        for (std::size_t i = 0; i <= t.glyphs.size(); ++i) {
            if (i < t.glyphs.size() && t.glyphs[i] != nullptr) continue;
            if (wrap) {
                t.Break(paragraph, i, style.box.x / t.scale);
            } else {
                t.AddLine(paragraph, i);
            }
            paragraph = i + 1;
        }
        float widest = 0.0f;
        for (const Line& line : t.lines) widest = std::max(widest, line.width);
        const auto gaps = static_cast<float>(t.lines.size() - 1);
        // The line gap counts between lines only, not after the last: two lines with the metrics
        // 800, -200 and 90 are 1090 + 1000 = 2090 units high.
        t.size = glm::vec2(widest, gaps * LineAdvance(style) + ascent - descent) * t.scale;
        return t;
    }
};

Font::Font(std::shared_ptr<Data> data) : _data(std::move(data)) {}

std::optional<Font> Font::Load(const std::filesystem::path& ttf, std::string& error,
                               const BakedGlyphs& baked) {
    std::string bytes;
    if (!sys::ReadAsset(ttf, kMaxFileBytes, bytes, error)) {
        error = "cannot open font " + ttf.string() + ": " + error;
        return std::nullopt;
    }
    auto font = FromBytes({bytes.begin(), bytes.end()}, error, baked);
    if (!font) error = ttf.string() + ": " + error;
    return font;
}

// The font file is read only here: what layout needs later (metrics, glyphs, kerning) is kept.
std::optional<Font> Font::FromBytes(std::vector<unsigned char> ttf, std::string& error,
                                    const BakedGlyphs& baked) {
    auto data = std::make_shared<Data>();
    stbtt_fontinfo info{};
    // Empty input is turned away before stb_truetype reads from it.
    const int offset = ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || stbtt_InitFont(&info, ttf.data(), offset) == 0) {
        error = "not a TrueType font";
        return std::nullopt;
    }
    data->emScale = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    data->ascent = static_cast<float>(ascent);
    data->descent = static_cast<float>(descent);
    data->lineGap = static_cast<float>(lineGap);

    // The metrics above are already set, as Restore does not supply them. The shipped folder is
    // tried before the cache, and an empty path switches that source off.
    for (const std::filesystem::path& dir : {baked.shipped, baked.cache}) {
        if (dir.empty()) continue;
        if (data->Restore(CacheFile(dir, ttf))) return Font(std::move(data));
        data->glyphs.clear();
        data->kerning.clear();
    }

    const auto describe = [&](int index, bool space) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        return Glyph{index, static_cast<float>(advance), space};
    };
    // Glyph 0 is the font's own missing-glyph box.
    data->missing = describe(0, false);
    for (const char32_t c : BakedCodepoints()) {
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        // Index 0 means that the font lacks the character, which then falls back to the
        // missing-glyph box in Find. Only U+0020 counts as a space, so lines do not break at a
        // no-break space.
        if (index != 0) data->glyphs.emplace(c, describe(index, c == ' '));
    }

    // These pointers go into the map, whose elements stay in place as long as none are erased. The
    // list follows BakedCodepoints and not the map's order, so equal heights are packed the same
    // way each time.
    std::vector<Glyph*> drawn{&data->missing};
    for (const char32_t c : BakedCodepoints()) {
        const auto it = data->glyphs.find(c);
        if (it != data->glyphs.end()) drawn.push_back(&it->second);
    }
    std::vector<Bitmap> bitmaps;
    const float bakeScale = data->emScale * kBakeSize;
    for (Glyph* glyph : drawn) bitmaps.push_back(DistanceField(info, bakeScale, glyph->index, *glyph));
    data->atlas = PackAtlas(drawn, bitmaps);
    data->kerning = KernPairs(info, drawn);
    // Only the cache folder is written to; the shipped one is just read.
    if (!baked.cache.empty()) data->Save(CacheFile(baked.cache, ttf), BakedCodepoints());
    return Font(std::move(data));
}

Image Font::Atlas() const {
    const Bitmap& atlas = _data->atlas;
    Image image{atlas.width, atlas.height, {}};
    // Red, green and blue stay 255 and the distance goes into the alpha byte alone.
    image.rgba.assign(atlas.alpha.size() * 4, 255);
    for (std::size_t p = 0; p < atlas.alpha.size(); ++p) image.rgba[p * 4 + 3] = atlas.alpha[p];
    return image;
}
// Counts the payload only, without the hash tables' own overhead.
std::size_t Font::MemoryBytes() const {
    return _data->glyphs.size() * sizeof(Glyph) + _data->kerning.size() * sizeof(KerningTable::value_type) +
           _data->atlas.alpha.size();
}
// Frees the stored alpha once the caller has the image; Atlas then returns an empty 0 x 0 image.
// Layout and Measure go on working, since the texture coordinates are kept with the glyphs.
Image Font::TakeAtlas() {
    Image image = Atlas();
    _data->atlas = {};
    return image;
}
float Font::BakeSize() const { return kBakeSize; }
float Font::DistanceSpread() const { return static_cast<float>(kSpread); }

std::vector<GlyphQuad> Font::Layout(std::string_view utf8, const TextStyle& style) const {
    const Data& font = *_data;
    const Typeset t = font.Set(utf8, style);
    const float bakeToScreen = style.size / kBakeSize;
    const float lineAdvance = font.LineAdvance(style) * t.scale;
    // y runs down from the top of the box, and the first baseline lies one ascent below the top of
    // the text. Bottom alignment of text 30 high in a box of 100 puts that top at 70.
    float baseline = AlignFactor(style.vertical) * (style.box.y - t.size.y) + font.ascent * t.scale;

    std::vector<GlyphQuad> quads;
    for (const Line& line : t.lines) {
        const float start = AlignFactor(style.horizontal) * (style.box.x - line.width * t.scale);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = *t.glyphs[i];
            // Spaces take part through the pen positions alone and make no quad.
            if (g.size.x <= 0.0f) continue;
            const float pen = start + (t.left[i] - t.left[line.begin]) * t.scale;
            // Offsets and sizes are in bake pixels, hence the second scale: at text size 24 it is
            // 0.5, and the 6 pixel margin around each glyph becomes 3. Quads of neighbouring
            // letters may overlap by these margins.
            const glm::vec2 min = glm::vec2(pen, baseline) + g.offset * bakeToScreen;
            quads.push_back({min, min + g.size * bakeToScreen, g.uvMin, g.uvMax});
        }
        baseline += lineAdvance;
    }
    return quads;
}

glm::vec2 Font::Measure(std::string_view utf8, const TextStyle& style) const { return _data->Set(utf8, style).size; }

}  // namespace platform::render
