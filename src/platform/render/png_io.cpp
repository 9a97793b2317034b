#include "platform/render/png_io.h"

#include "platform/base/read_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

namespace platform::render {

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "the picture is too large";
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!pixels) {
        error = std::string("not a readable picture: ") + stbi_failure_reason();
        return std::nullopt;
    }
    Image image{width, height, {}};
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return image;
}

std::optional<Image> LoadPng(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    if (!ReadSmallFile(file, kMaxPngFileBytes, bytes, error)) {
        error = "cannot open " + file.string() + ": " + error;
        return std::nullopt;
    }
    auto image = DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
    if (!image) error = file.string() + ": " + error;
    return image;
}

bool SavePng(const Image& image, const std::filesystem::path& file, std::string& error) {
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "cannot save " + file.string() + ": the image is empty or its pixels do not match its size";
        return false;
    }
    // Encoded in memory first: stb's own file writer does not say when a write fails (a full disk).
    std::string png;
    const auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
        error = "cannot encode " + file.string();
        return false;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform::render
