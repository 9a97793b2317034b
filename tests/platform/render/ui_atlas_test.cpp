#include "platform/render/ui_atlas.h"

#include <gtest/gtest.h>

#include "platform/render/null_renderer.h"

namespace platform::render {
namespace {

// Where an entry's top-left pixel lies in the atlas.
glm::ivec2 PixelOf(const UiAtlas::Region& region) {
    return {static_cast<int>(region.uv.x * UiAtlas::kSize), static_cast<int>(region.uv.y * UiAtlas::kSize)};
}

TEST(UiAtlas, SmallEntriesFillTheRowsBesideTallOnesAndTheTextureIsOnlyAsTallAsTheRows) {
    UiAtlas atlas(false);
    NullRenderer renderer;
    EXPECT_EQ(atlas.Sync(renderer).vScale, UiAtlas::kSize / 64.0f);  // the white patch alone

    // Two font-sized entries side by side do not fit in a row: the second opens a new one.
    const UiAtlas::Region* regular = atlas.Add("font:regular", Image{}, {1024, 400});
    const UiAtlas::Region* bold = atlas.Add("font:bold", Image{}, {1024, 400});
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(PixelOf(*bold).y, PixelOf(*regular).y + 400);
    // A sprite goes beside the first font, not below the second.
    const UiAtlas::Region* sprite = atlas.Add("sprite", Image{}, {240, 240});
    ASSERT_NE(sprite, nullptr);
    EXPECT_LT(PixelOf(*sprite).y, 400);
    EXPECT_GT(PixelOf(*sprite).x, 1024);
    // A taller one than the first row still fits beside the second, the last row growing.
    const UiAtlas::Region* tall = atlas.Add("tall", Image{}, {500, 500});
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(PixelOf(*tall).y, PixelOf(*bold).y);

    // Rows end about 910 pixels down: the texture is 1024 tall, v scaled to it exactly.
    const UiAtlas::Synced synced = atlas.Sync(renderer);
    EXPECT_EQ(synced.vScale, 2.0f);
    EXPECT_EQ(atlas.Find("sprite"), sprite);
    // Full: an entry no row or new row can take is refused; smaller ones still fit.
    EXPECT_EQ(atlas.Add("huge", Image{}, {2000, 1200}), nullptr);
    EXPECT_NE(atlas.Add("small", Image{}, {16, 16}), nullptr);
}

}  // namespace
}  // namespace platform::render
