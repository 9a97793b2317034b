#pragma once
// PNG pictures to and from Image (8-bit RGBA, rows top to bottom). Failures come back as a
// Result's message, never as an exception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/base/result.h"
#include "platform/render/image.h"

namespace platform::render {

// A bigger file is no picture of ours.
inline constexpr std::size_t kMaxPngFileBytes = 64u << 20;

// Any stored channel layout (grey, palette, RGB, 16-bit) is converted to 8-bit RGBA. Only a
// regular file is read (never a folder or a FIFO).
Result<Image> LoadPng(const std::filesystem::path& file);

// The same from bytes already in memory (for assets that are not plain files).
Result<Image> DecodePng(std::span<const std::uint8_t> bytes);

Result<void> SavePng(const Image& image, const std::filesystem::path& file);

}  // namespace platform::render
