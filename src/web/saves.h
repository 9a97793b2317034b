#pragma once
// The browser's saves folder, kept in IndexedDB by saves.js: read before the game starts,
// written back by Flush whenever a file in it changed since the last look.
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

namespace web {

inline const std::filesystem::path kSavesFolder = "/saves";

class SavesWriter {
public:
    // Asks the page to write the folder back when any file in it was written, added or
    // removed since the last call; the game calls it after every frame.
    void FlushIfChanged();

private:
    std::map<std::filesystem::path, std::pair<std::int64_t, std::uintmax_t>> _seen;  // write time, size
};

}  // namespace web
