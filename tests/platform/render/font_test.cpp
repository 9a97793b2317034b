/*
 * Checks font loading, glyph layout, measuring and the on-disk cache against one real font. Most
 * tests share a single Font loaded without a cache and compare one result with another, such as
 * wrapped against unwrapped text, so few expected values depend on the font's exact metrics. The
 * cache test loads further copies and holds them to that shared font, which makes it the reference
 * for a correct bake.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace platform::render {
namespace {

// The font loads on the first call and is shared by later ones. A failed load throws, because a
// function returning a reference has no font to hand back.
const Font& Sans() {
    static const Font font = [] {
        std::string error;
        auto loaded = Font::Load(test::AssetsDir() / "fonts" / "DejaVuSans.ttf", error);
        if (!loaded) throw std::runtime_error(error);  // the build copies it in
        return *std::move(loaded);
    }();
    return font;
}

// A width of 0 leaves nothing to wrap to, so the defaults give single-line text aligned within a
// zero-wide box.
TextStyle Style(float width = 0.0f, bool wrap = false) {
    TextStyle style;
    style.size = 20.0f;
    style.box = {width, 100.0f};
    style.wrap = wrap;
    return style;
}

float Width(std::string_view text) { return Sans().Measure(text, Style()).x; }

TEST(FontTest, AtlasHoldsWhiteDistanceFieldGlyphs) {
    const Image& atlas = Sans().Atlas();
    ASSERT_FALSE(atlas.Empty());
    ASSERT_EQ(atlas.rgba.size(), static_cast<std::size_t>(atlas.width) * atlas.height * 4);
    // The counter inside the lambda tracks the byte position: bytes 3, 7, 11 and so on are alpha
    // and may hold anything, while the colour bytes between them must be 255.
    EXPECT_TRUE(std::all_of(atlas.rgba.begin(), atlas.rgba.end(),
                            [i = 0](std::uint8_t v) mutable { return i++ % 4 == 3 || v == 255; }));

    // "l" is a plain bar: inside at its middle, fading to nothing at the margin.
    const auto quads = Sans().Layout("l", Style());
    ASSERT_EQ(quads.size(), 1u);
    const glm::vec2 uvMid = (quads[0].uvMin + quads[0].uvMax) * 0.5f;
    // Reads the alpha of the texel containing uv. Truncation picks the texel, so uv has to stay
    // below 1 on both axes.
    const auto alphaAt = [&](glm::vec2 uv) {
        const int x = static_cast<int>(uv.x * static_cast<float>(atlas.width));
        const int y = static_cast<int>(uv.y * static_cast<float>(atlas.height));
        return atlas.rgba[(static_cast<std::size_t>(y) * atlas.width + x) * 4 + 3];
    };
    EXPECT_GT(alphaAt(uvMid), 140);
    EXPECT_EQ(alphaAt(quads[0].uvMin), 0);
}

TEST(FontTest, WrappingBreaksAtSpacesWithinTheWidth) {
    const std::string_view text = "ooo ooo ooo";
    // The extra unit keeps rounding from pushing the second word off the first line. The check
    // below makes sure all three words really do not fit.
    const float width = Width("ooo ooo") + 1.0f;
    ASSERT_LT(width, Width(text));
    const auto quads = Sans().Layout(text, Style(width, true));
    // Spaces produce no quads, so nine letters remain: 0 to 5 on the first line and 6 to 8 on the
    // second.
    ASSERT_EQ(quads.size(), 9u);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_FLOAT_EQ(quads[i].min.y, quads[0].min.y);
    const float lineHeight = Sans().Measure("o", Style()).y;
    EXPECT_NEAR(quads[6].min.y - quads[0].min.y, lineHeight, 0.3f * lineHeight);
    EXPECT_FLOAT_EQ(quads[6].min.x, quads[0].min.x);  // the third word starts the second line
    EXPECT_LE(Sans().Measure(text, Style(width, true)).x, width);

    // Without wrapping, or with no width to wrap to, it stays one line.
    EXPECT_FLOAT_EQ(Sans().Layout(text, Style(width, false))[6].min.y, quads[0].min.y);
    EXPECT_FLOAT_EQ(Sans().Layout(text, Style(0.0f, true))[6].min.y, quads[0].min.y);
}

TEST(FontTest, AWordLongerThanTheLineIsSplitAndNewlinesAlwaysBreak) {
    // Room for four letters splits ten into 4 + 4 + 2, hence three lines.
    const float width = Width("mmmm") + 1.0f;
    const glm::vec2 size = Sans().Measure("mmmmmmmmmm", Style(width, true));
    EXPECT_LE(size.x, width);
    EXPECT_GT(size.y, 2.5f * Sans().Measure("m", Style()).y);  // three lines

    const glm::vec2 one = Sans().Measure("ab", Style());
    const glm::vec2 two = Sans().Measure("a\nb", Style());
    EXPECT_GT(two.y, 1.8f * one.y);
    // The carriage return adds neither a line nor height of its own.
    EXPECT_FLOAT_EQ(Sans().Measure("a\r\nb", Style()).y, two.y);

    TextStyle spaced = Style();
    spaced.lineSpacing = 2.0f;
    EXPECT_GT(Sans().Measure("a\nb", spaced).y, two.y + 0.8f * one.y);
}

TEST(FontTest, AlignmentShiftsTheLayoutByTheFreeSpace) {
    const std::string_view text = "Centre me";
    TextStyle left = Style(300.0f);
    left.box.y = 80.0f;
    const glm::vec2 size = Sans().Measure(text, left);
    const auto reference = Sans().Layout(text, left);
    // Centring moves the text by half the free space and right or bottom alignment by all of it:
    // text 100 wide in the 300 wide box moves by 100 or by 200.
    for (const auto& [h, v, shift] :
         {std::tuple{HorizontalAlign::Centre, VerticalAlign::Middle, (left.box - size) * 0.5f},
          std::tuple{HorizontalAlign::Right, VerticalAlign::Bottom, left.box - size}}) {
        TextStyle style = left;
        style.horizontal = h;
        style.vertical = v;
        const auto quads = Sans().Layout(text, style);
        ASSERT_EQ(quads.size(), reference.size());
        for (std::size_t i = 0; i < quads.size(); ++i) {
            EXPECT_NEAR(quads[i].min.x, reference[i].min.x + shift.x, 1e-3f);
            EXPECT_NEAR(quads[i].min.y, reference[i].min.y + shift.y, 1e-3f);
        }
    }
    // Trailing spaces take no room, so they do not push centred text off centre.
    EXPECT_FLOAT_EQ(Sans().Measure("Centre me   ", left).x, size.x);
}

TEST(FontTest, MeasuresWithKerningAndScalesWithSize) {
    EXPECT_GT(Width("10/10"), Width("1/10"));
    // Kerning pulls this pair together, so it is narrower than its letters measured apart.
    EXPECT_LT(Width("AV"), Width("A") + Width("V"));
    TextStyle big = Style();
    big.size = 40.0f;
    EXPECT_NEAR(Sans().Measure("Level 7", big).x, 2.0f * Width("Level 7"), 1e-3f);
    EXPECT_EQ(Sans().Measure("", Style()), glm::vec2(0.0f));
    EXPECT_TRUE(Sans().Layout("", Style()).empty());
    EXPECT_TRUE(Sans().Layout("   ", Style()).empty());
}

TEST(FontTest, MissingGlyphsAndBrokenUtf8DrawTheReplacementBox) {
    // A glyph is recognised by its corner in the atlas. Anything but exactly one quad gives -1,
    // which lies outside the atlas and cannot pass for a glyph.
    const auto uvOf = [](std::string_view text) {
        const auto quads = Sans().Layout(text, Style());
        return quads.size() == 1 ? quads[0].uvMin : glm::vec2(-1.0f);
    };
    const glm::vec2 box = uvOf("\xE4\xB8\xAD");  // a CJK ideograph the font lacks
    ASSERT_NE(box, glm::vec2(-1.0f));
    EXPECT_EQ(uvOf("\xFF"), box);          // not UTF-8 at all
    EXPECT_EQ(uvOf("\xED\xA0\x80"), box);  // an encoded surrogate
    EXPECT_EQ(uvOf("\xC0\xAF"), box);      // an overlong "/"
    // The literal is split because a hex escape takes in every hex digit after it, and "A" is one.
    // The cut-off sequence gives one box and the letter gives the second quad.
    EXPECT_EQ(Sans()
                  .Layout("\xE2\x82"
                          "A",
                          Style())
                  .size(),
              2u);  // truncated, then "A" survives
    for (const char* baked : {"A", "\xC3\xA9", "\xC3\x97", "\xE2\x80\xA2", "\xE2\x80\xA6", "$", "/"}) {
        EXPECT_NE(uvOf(baked), box) << baked;
    }
}

TEST(FontTest, LoadingReportsMissingAndBrokenFonts) {
    std::string error;
    EXPECT_FALSE(Font::Load("/no/such/font.ttf", error));
    EXPECT_THAT(error, ::testing::HasSubstr("cannot open font"));
    EXPECT_FALSE(Font::FromBytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, error));
    EXPECT_THAT(error, ::testing::HasSubstr("not a TrueType font"));
    // Empty input must fail as well, but its message is left open.
    EXPECT_FALSE(Font::FromBytes({}, error));
}

TEST(FontTest, ABakeKeptInTheCacheLoadsBackTheSameAndABrokenOneIsBakedAgain) {
    const test::TempDir cache;
    const auto load = [&] {
        std::string error;
        auto font = Font::Load(test::AssetsDir() / "fonts" / "DejaVuSans.ttf", error, {.cache = cache.path()});
        if (!font) throw std::runtime_error(error);
        return *std::move(font);
    };
    // Compares pixels and quad positions exactly, without tolerance, since a cached bake should
    // reproduce the reference bit for bit. The label tells which stage failed.
    const auto same = [&](const Font& font, const char* what) {
        EXPECT_EQ(font.Atlas().rgba, Sans().Atlas().rgba) << what;
        // "AV" is kerned: the pairs come back from the file too.
        const auto a = font.Layout("AV Kelvaro €12 ★", Style(200.0f, true));
        const auto b = Sans().Layout("AV Kelvaro €12 ★", Style(200.0f, true));
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].min, b[i].min) << what;
            EXPECT_EQ(a[i].uvMax, b[i].uvMax) << what;
        }
    };
    // The stages build on each other: the first load fills the empty directory, the second finds
    // the file there, and the later ones damage that same file.
    same(load(), "baked");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(cache.path())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "one cache file, nothing left half written";
    same(load(), "read back");
    {
        // The glyphs really come from the file: a changed pixel there shows in the atlas.
        std::fstream file(files[0], std::ios::binary | std::ios::in | std::ios::out);
        // The file ends with the atlas pixels, so its last byte is the alpha of the last one.
        // Leaving the block closes the stream, which flushes the byte before the next load.
        file.seekp(-1, std::ios::end);
        file.put('\x7f');
    }
    EXPECT_EQ(load().Atlas().rgba.back(), 0x7f);
    // Half a file must be noticed and replaced. Matching the reference again also shows that the
    // altered byte from the step before is gone.
    std::filesystem::resize_file(files[0], std::filesystem::file_size(files[0]) / 2);
    same(load(), "a truncated cache file");
    EXPECT_GT(std::filesystem::file_size(files[0]), 100000u) << "rewritten whole";
}

}  // namespace
}  // namespace platform::render
