#pragma once
// An 8-bit RGBA picture in memory, rows top to bottom.
#include <cstdint>
#include <vector>

namespace platform::render {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
};

}  // namespace platform::render
