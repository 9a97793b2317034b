/*
 * Checks the path from a textual or JSON description through ParseSpriteDesc to a SpriteDesc, from
 * there to pixels with DrawSprite, and to nine-slice borders with SliceInsets. Sprites are white
 * throughout and carry their shape in the alpha channel, so the picture tests sample coverage
 * through Alpha. Symmetry, lobe counts and selected pixels stand in for stored reference pictures.
 */
#include "platform/render/sprites.h"

#include <cmath>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

namespace platform::render {
namespace {

// Pixels are stored row by row with four bytes each, alpha last. There is no bounds check, so x
// and y must lie inside the image.
int Alpha(const Image& image, int x, int y) {
    return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

// Kept by hand: a new shape gets the checks below once it is added here.
constexpr SpriteShape kAllShapes[] = {SpriteShape::RoundedBox, SpriteShape::Circle, SpriteShape::Ring,
                                      SpriteShape::Star,       SpriteShape::Lock,   SpriteShape::Arrow,
                                      SpriteShape::Car,        SpriteShape::Gear,   SpriteShape::Check};

TEST(SpritesTest, EveryShapeIsWhiteAtTheRequestedSizeAndDrawsSomething) {
    for (const SpriteShape shape : kAllShapes) {
        // Width and height differ so that swapping them would be noticed.
        const Image image = DrawSprite({shape, 70, 50, 10.0f});
        ASSERT_EQ(image.width, 70);
        ASSERT_EQ(image.height, 50);
        ASSERT_EQ(image.rgba.size(), 70u * 50u * 4u);
        int covered = 0, partial = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            EXPECT_EQ(image.rgba[i], 255);
            EXPECT_EQ(image.rgba[i + 1], 255);
            EXPECT_EQ(image.rgba[i + 2], 255);
            covered += image.rgba[i + 3] == 255;
            partial += image.rgba[i + 3] > 0 && image.rgba[i + 3] < 255;
        }
        // At least a twentieth of the picture, more than 175 of its 3500 pixels, must be fully
        // opaque, so a few stray dots do not pass as a shape.
        EXPECT_GT(covered, 70 * 50 / 20) << static_cast<int>(shape);
        EXPECT_GT(partial, 0) << static_cast<int>(shape) << " has no anti-aliased edge";
    }
}

TEST(SpritesTest, CircleIsOpaqueInsideClearOutsideAndSoftOnlyAtItsEdge) {
    const Image circle = DrawSprite({SpriteShape::Circle, 64, 64});
    EXPECT_EQ(Alpha(circle, 32, 32), 255);
    EXPECT_EQ(Alpha(circle, 0, 0), 0);
    EXPECT_EQ(Alpha(circle, 63, 63), 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Distance from the pixel's centre, hence the 0.5, to the middle of the image. The
            // circle fills the image, so its edge is at 32.
            const float r = std::hypot(static_cast<float>(x) + 0.5f - 32.0f, static_cast<float>(y) + 0.5f - 32.0f);
            const int a = Alpha(circle, x, y);
            // Pixels between 31 and 33 may be partly covered and go unchecked, except those whose
            // centre lies almost on the edge.
            if (r < 31.0f) {
                EXPECT_EQ(a, 255);
            } else if (r > 33.0f) {
                EXPECT_EQ(a, 0);
            } else if (std::abs(r - 32.0f) < 0.1f) {
                EXPECT_NEAR(a, 128, 30);  // half of a pixel on the edge is inside
            }
        }
    }
}

TEST(SpritesTest, SymmetricShapesAreSymmetric) {
    const auto mirrorsLeftRight = [](const Image& image) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width / 2; ++x) {
                // A difference of one alpha step is let through as rounding.
                if (std::abs(Alpha(image, x, y) - Alpha(image, image.width - 1 - x, y)) > 1) return false;
            }
        }
        return true;
    };
    const auto mirrorsTopBottom = [](const Image& image) {
        for (int y = 0; y < image.height / 2; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (std::abs(Alpha(image, x, y) - Alpha(image, x, image.height - 1 - y)) > 1) return false;
            }
        }
        return true;
    };
    // At 81 pixels the axis runs through the middle of column 40, which is its own mirror; the
    // loop compares columns 0 to 39 with 80 down to 41.
    for (const SpriteShape shape :
         {SpriteShape::Circle, SpriteShape::Ring, SpriteShape::Star, SpriteShape::Lock, SpriteShape::Gear}) {
        EXPECT_TRUE(mirrorsLeftRight(DrawSprite({shape, 81, 81}))) << static_cast<int>(shape);
    }
    // The star and the lock are left out here because they differ top to bottom, and the arrow is
    // left out above because it differs left to right.
    for (const SpriteShape shape : {SpriteShape::Circle, SpriteShape::Gear, SpriteShape::Arrow}) {
        EXPECT_TRUE(mirrorsTopBottom(DrawSprite({shape, 81, 81}))) << static_cast<int>(shape);
    }
    EXPECT_TRUE(mirrorsLeftRight(DrawSprite({SpriteShape::RoundedBox, 90, 40, 12.0f, 3.0f})));
    EXPECT_TRUE(mirrorsTopBottom(DrawSprite({SpriteShape::RoundedBox, 90, 40, 12.0f, 3.0f})));
}

TEST(SpritesTest, StarHasFivePointsOneOfThemUp) {
    const Image star = DrawSprite({SpriteShape::Star, 128, 128});
    int lobes = 0;
    bool wasInside = false, firstInside = false;
    // Walks once round a circle of radius 45 about the centre and counts each step from outside to
    // inside the star as one lobe. Image rows grow downwards, so the sine is subtracted to make 90
    // degrees point up.
    for (int i = 0; i < 360; ++i) {
        const float angle = glm::radians(static_cast<float>(i));
        const int x = static_cast<int>(64.0f + 45.0f * std::cos(angle));
        const int y = static_cast<int>(64.0f - 45.0f * std::sin(angle));
        const bool inside = Alpha(star, x, y) > 127;
        if (i == 0) firstInside = inside;
        // The first sample has no predecessor, so being inside there is not yet an entry. If the
        // last sample is inside too, that lobe spans angle 0 and was counted when the walk entered
        // it.
        if (inside && !wasInside && i > 0) ++lobes;
        wasInside = inside;
    }
    if (firstInside && !wasInside) ++lobes;  // a lobe starting right at angle 0
    EXPECT_EQ(lobes, 5);
    EXPECT_EQ(Alpha(star, 64, 16), 255);  // the top point
    EXPECT_EQ(Alpha(star, 64, 123), 0);   // between the two bottom points
}

TEST(SpritesTest, RoundedBoxFillsTheImageButItsCornersAndBorderOutlinesIt) {
    const Image box = DrawSprite({SpriteShape::RoundedBox, 100, 60, 16.0f});
    EXPECT_EQ(Alpha(box, 0, 0), 0);
    EXPECT_EQ(Alpha(box, 50, 0), 255);
    EXPECT_EQ(Alpha(box, 0, 30), 255);
    EXPECT_EQ(Alpha(box, 99, 59), 0);

    // With no radius given, the corner pixel is filled.
    const Image square = DrawSprite({SpriteShape::RoundedBox, 20, 20});
    EXPECT_EQ(Alpha(square, 0, 0), 255);

    // A border of 4 leaves a hollow frame: row 1 lies within the band, while row 6 and the middle
    // are clear.
    const Image outline = DrawSprite({SpriteShape::RoundedBox, 100, 60, 16.0f, 4.0f});
    EXPECT_EQ(Alpha(outline, 50, 30), 0);
    EXPECT_EQ(Alpha(outline, 50, 1), 255);
    EXPECT_EQ(Alpha(outline, 50, 6), 0);
}

TEST(SpritesTest, NineSliceMiddlesRepeatSoStretchingThemKeepsTheCorners) {
    const SpriteDesc desc{SpriteShape::RoundedBox, 100, 60, 12.5f, 3.0f};
    const auto slices = SliceInsets(desc);
    ASSERT_TRUE(slices);
    // The radius of 12.5 is rounded up to 13, because insets are whole pixels and must contain the
    // whole curve.
    EXPECT_EQ(slices->left, 13);
    EXPECT_EQ(slices->top, 13);
    EXPECT_EQ(slices->right, 13);
    EXPECT_EQ(slices->bottom, 13);

    const Image box = DrawSprite(desc);
    // Rows 13 to 46 must equal row 13, and in the next loop columns 13 to 86 must equal column 13.
    // Otherwise stretching the middle would smear part of a corner.
    for (int y = slices->top; y < box.height - slices->bottom; ++y) {
        for (int x = 0; x < box.width; ++x) ASSERT_EQ(Alpha(box, x, y), Alpha(box, x, slices->top)) << x << "," << y;
    }
    for (int x = slices->left; x < box.width - slices->right; ++x) {
        for (int y = 0; y < box.height; ++y) ASSERT_EQ(Alpha(box, x, y), Alpha(box, slices->left, y)) << x << "," << y;
    }
    // Just inside the insets the corner is still curving.
    EXPECT_NE(Alpha(box, 0, slices->top - 2), Alpha(box, 0, slices->top));

    // A star has no repeatable middle, so the result is empty.
    EXPECT_FALSE(SliceInsets({SpriteShape::Star, 64, 64}));
}

TEST(SpritesTest, ParsesTheShortFormAndObjects) {
    // Without a size the sprite is 64 pixels wide.
    const auto star = ParseSpriteDesc("shape:star");
    ASSERT_TRUE(star) << star.error();
    EXPECT_EQ(star->shape, SpriteShape::Star);
    EXPECT_EQ(star->width, 64);

    // Fields may be separated by spaces, commas or semicolons, and a size may be given as WxH.
    const auto button = ParseSpriteDesc("shape:roundedBox size:256x96, radius:24; border:2.5");
    ASSERT_TRUE(button) << button.error();
    EXPECT_EQ(button->shape, SpriteShape::RoundedBox);
    EXPECT_EQ(button->width, 256);
    EXPECT_EQ(button->height, 96);
    EXPECT_FLOAT_EQ(button->radius, 24.0f);
    EXPECT_FLOAT_EQ(button->border, 2.5f);

    const auto object = ParseSpriteDesc(nlohmann::json::parse(R"({"shape":"car","size":[128,64]})"));
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->shape, SpriteShape::Car);
    EXPECT_EQ(object->width, 128);
    EXPECT_EQ(object->height, 64);
}

TEST(SpritesTest, ParsingReportsWhatIsWrong) {
    // The limits differ at the boundary. On a 40-pixel box the radius may be at most 20, so 30
    // fails, while a border must stay below 20, so 20 itself fails. The last two rows show that an
    // object without a shape and a bare number get the same message.
    const std::pair<nlohmann::json, const char*> cases[] = {
        {"shape:blob", "unknown shape \"blob\""},
        {"star", "expected key:value"},
        {"shape:star size:0", "\"size\" must be N or WxH"},
        {"shape:star size:12.5", "\"size\" must be N or WxH"},
        {"shape:star size:big", "\"size\" must be N or WxH"},
        {"shape:star colour:red", "unknown field \"colour\""},
        {"shape:star radius:4", "only a roundedBox has a \"radius\""},
        {"shape:roundedBox size:40 radius:-1", "\"radius\" must be a number of pixels"},
        {"shape:roundedBox size:40 radius:30", "at most half the smaller side"},
        {"shape:ring size:40 border:20", "\"border\" must be less than half"},
        {nlohmann::json::parse(R"({"size":64})"), "naming its \"shape\""},
        {nlohmann::json(7), "naming its \"shape\""},
    };
    for (const auto& [value, message] : cases) {
        const auto sprite = ParseSpriteDesc(value);
        EXPECT_FALSE(sprite) << value;
        EXPECT_THAT(sprite.error(), ::testing::HasSubstr(message)) << value;
    }
}

}  // namespace
}  // namespace platform::render
