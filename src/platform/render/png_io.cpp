/*
 * Converts between PNG data and RGBA images, with stb doing the coding. A file is read whole under
 * a size cap and passed to the in-memory decoder, so both ways of loading share its checks. Saving
 * encodes into a string first and then writes that string out.
 */
#include "platform/render/png_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/system/system.h"

namespace platform::render {

Result<Image> DecodePng(std::span<const std::uint8_t> bytes) {
    // stb takes the length as an int, so a larger size would be changed by the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return Fail("the picture is too large");
    int width = 0, height = 0, channels = 0;
    // The 4 makes stb deliver four channels whatever the file holds; `channels` only reports the
    // stored count. The deleter frees the pixels on both returns.
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!pixels) return Fail(std::string("not a readable picture: ") + stbi_failure_reason());
    Image image{width, height, {}};
    // The cast comes first so the product is computed in size_t, not int. A 2 by 3 picture copies
    // 24 bytes.
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return image;
}

Result<Image> LoadPng(const std::filesystem::path& file) {
    std::string bytes, error;
    if (!sys::ReadAsset(file, kMaxPngFileBytes, bytes, error)) return Fail("cannot open " + file.string() + ": " + error);
    auto image = DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!image) return Fail(file.string() + ": " + image.error());
    return image;
}

Result<void> SavePng(const Image& image, const std::filesystem::path& file) {
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return Fail("cannot save " + file.string() + ": the image is empty or its pixels do not match its size");
    // Encoded in memory first: stb's own file writer does not say when a write fails (a full disk).
    std::string png;
    const auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0)
        return Fail("cannot encode " + file.string());
    std::ofstream out(file, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffer, so an error that shows up only then is still seen by the test
    // below.
    out.close();
    if (!out) return Fail("cannot write " + file.string() + ": " + std::strerror(errno));
    return {};
}

}  // namespace platform::render
