/*
 * Writes and reads real files in the test temp directory to check SavePng and LoadPng: a full
 * round trip, inputs that must fail to load, and images or targets that must fail to save. Both
 * calls return a result that tests true on success and otherwise carries a message in error(), and
 * the tests match a fragment of that message. WriteBytes plants raw contents that SavePng itself
 * would not produce.
 */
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
    // The stream is a temporary, so it closes at the end of this statement and the bytes are on
    // file before LoadPng opens it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PngIoTest, RoundTripKeepsEveryPixelAndTheRowOrder) {
    Image image{3, 2, {}};
    // The 24 bytes run from 0 to 253 in steps of 11, so none wraps and swapped rows, pixels or
    // channels would show in the comparison.
    for (int i = 0; i < 3 * 2 * 4; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 11));
    image.rgba[3] = 0;  // a fully transparent pixel keeps its colour too

    const auto file = TempFile("round_trip.png");
    const auto saved = SavePng(image, file);
    ASSERT_TRUE(saved) << saved.error();
    const auto loaded = LoadPng(file);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->rgba, image.rgba);
}

TEST(PngIoTest, BrokenMissingAndTruncatedFilesAreReported) {
    const auto garbage = TempFile("garbage.png");
    WriteBytes(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    const auto notPng = LoadPng(garbage);
    EXPECT_FALSE(notPng);
    EXPECT_THAT(notPng.error(), HasSubstr(garbage.string()));

    const auto missing = LoadPng(TempFile("missing.png"));
    EXPECT_FALSE(missing);
    EXPECT_THAT(missing.error(), HasSubstr("cannot open"));

    Image image{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)};
    const auto whole = TempFile("whole.png");
    const auto saved = SavePng(image, whole);
    ASSERT_TRUE(saved) << saved.error();
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A complete PNG has at least 57 bytes of framing, so half of one keeps the 8-byte signature:
    // this fails for lack of data, unlike the garbage file.
    bytes.resize(bytes.size() / 2);
    const auto truncated = TempFile("truncated.png");
    WriteBytes(truncated, bytes);
    EXPECT_FALSE(LoadPng(truncated));
}

TEST(PngIoTest, RefusesToSaveAnImageWhosePixelsDoNotMatchItsSize) {
    const auto mismatched = SavePng(Image{4, 4, std::vector<std::uint8_t>(10)}, TempFile("bad.png"));
    EXPECT_FALSE(mismatched);
    EXPECT_THAT(mismatched.error(), HasSubstr("do not match"));
    EXPECT_FALSE(SavePng(Image{}, TempFile("empty.png")));
    // 2 x 2 x 4 is 16 bytes, so the size check passes and the failure comes from the path.
    const auto nowhere = SavePng(Image{2, 2, std::vector<std::uint8_t>(16)}, "/no/such/folder/x.png");
    EXPECT_FALSE(nowhere);
    EXPECT_THAT(nowhere.error(), HasSubstr("cannot write"));
    // A full disk fails only once the bytes are written.
    const auto full = SavePng(Image{2, 2, std::vector<std::uint8_t>(16)}, "/dev/full");
    EXPECT_FALSE(full);
    EXPECT_THAT(full.error(), HasSubstr("cannot write /dev/full: No space left on device"));
}

}  // namespace
}  // namespace platform::render
