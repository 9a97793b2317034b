#pragma once
// Reading a whole file the game is given (scene data, settings, creatives, scripts, recordings):
// only a regular file, since a folder, a FIFO or a device could block or never end; opened
// without blocking; at most `limit` bytes. Never throws: false with `error` set to what went
// wrong ("not a regular file", "larger than N bytes", "cannot open the file: ...").
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

bool ReadSmallFile(const std::filesystem::path& file, std::size_t limit, std::string& text, std::string& error);

}  // namespace platform
