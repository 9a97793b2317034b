#include "platform/render/png_io.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::render {
namespace {

using ::testing::HasSubstr;

std::filesystem::path TempFile(const char* name) { return std::filesystem::path(::testing::TempDir()) / name; }

void WriteBytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PngIoTest, RoundTripKeepsEveryPixelAndTheRowOrder) {
    Image image{3, 2, {}};
    for (int i = 0; i < 3 * 2 * 4; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 11));
    image.rgba[3] = 0;  // a fully transparent pixel keeps its colour too

    std::string error;
    const auto file = TempFile("round_trip.png");
    ASSERT_TRUE(SavePng(image, file, error)) << error;
    const auto loaded = LoadPng(file, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->rgba, image.rgba);
}

TEST(PngIoTest, BrokenMissingAndTruncatedFilesAreReported) {
    std::string error;
    const auto garbage = TempFile("garbage.png");
    WriteBytes(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    EXPECT_FALSE(LoadPng(garbage, error));
    EXPECT_THAT(error, HasSubstr(garbage.string()));

    EXPECT_FALSE(LoadPng(TempFile("missing.png"), error));
    EXPECT_THAT(error, HasSubstr("cannot open"));

    Image image{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)};
    const auto whole = TempFile("whole.png");
    ASSERT_TRUE(SavePng(image, whole, error)) << error;
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.resize(bytes.size() / 2);
    const auto truncated = TempFile("truncated.png");
    WriteBytes(truncated, bytes);
    EXPECT_FALSE(LoadPng(truncated, error));
}

TEST(PngIoTest, RefusesToSaveAnImageWhosePixelsDoNotMatchItsSize) {
    std::string error;
    EXPECT_FALSE(SavePng(Image{4, 4, std::vector<std::uint8_t>(10)}, TempFile("bad.png"), error));
    EXPECT_THAT(error, HasSubstr("do not match"));
    EXPECT_FALSE(SavePng(Image{}, TempFile("empty.png"), error));
    EXPECT_FALSE(SavePng(Image{2, 2, std::vector<std::uint8_t>(16)}, "/no/such/folder/x.png", error));
    EXPECT_THAT(error, HasSubstr("cannot write"));
    // A full disk fails only once the bytes are written.
    EXPECT_FALSE(SavePng(Image{2, 2, std::vector<std::uint8_t>(16)}, "/dev/full", error));
    EXPECT_THAT(error, HasSubstr("cannot write /dev/full: No space left on device"));
}

}  // namespace
}  // namespace platform::render
