/*
 * Detects changes by comparing a fresh snapshot of the folder's top level, each path with its
 * write time and size, with the one kept from the previous call.
 */
#include "web/saves.h"

#include <emscripten.h>

#include <system_error>

namespace web {

void SavesWriter::FlushIfChanged() {
    decltype(_seen) now;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kSavesFolder, ec)) {
        std::error_code fileError;
        const auto written = entry.last_write_time(fileError).time_since_epoch().count();
        const auto size = entry.is_regular_file(fileError) ? entry.file_size(fileError) : 0;
        now.emplace(entry.path(), std::pair{static_cast<std::int64_t>(written), size});
    }
    // _seen starts empty, so the first call already flushes when the folder holds an entry.
    if (now == _seen) return;
    _seen = std::move(now);
    EM_ASM(Module['kelvaroFlushSaves']());
}

}  // namespace web
