#pragma once
// PNG pictures to and from Image (8-bit RGBA, rows top to bottom). Failures come back as a
// message, never as an exception.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/render/image.h"

namespace platform::render {

// Any stored channel layout (grey, palette, RGB, 16-bit) is converted to 8-bit RGBA.
std::optional<Image> LoadPng(const std::filesystem::path& file, std::string& error);

// The same from bytes already in memory (for assets that are not plain files).
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string& error);

bool SavePng(const Image& image, const std::filesystem::path& file, std::string& error);

}  // namespace platform::render
