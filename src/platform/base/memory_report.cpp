#include "platform/base/memory_report.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/system/system.h"

namespace platform {
namespace {

// Mesa's drivers and what only they load: the software rasteriser, the GL dispatch, LLVM and
// its own libraries, the shader cache's index, the X shared memory it presents frames through.
bool IsGlDriver(std::string_view path) {
    constexpr std::array<std::string_view, 20> kParts{
        "_dri.so",    "/dri/",       "libLLVM",    "libgallium", "libglapi", "libGLX",     "libGL.so",
        "libGLdispatch", "libEGL",   "libgbm",     "libdrm",     "libz3",    "libxml2",    "libicu",
        "libzstd",    "libedit",     "libelf",     "libsensors", "mesa_shader_cache", "SYSV"};
    for (const std::string_view part : kParts)
        if (path.find(part) != std::string_view::npos) return true;
    return false;
}

}  // namespace

std::optional<ProcessMemory> ReadProcessMemory() {
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps) return std::nullopt;
    ProcessMemory memory;
    std::string line, path;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        // A mapping's first line: "start-end perms offset dev inode [path]".
        if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            path.clear();
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, path);
            continue;
        }
        if (line.rfind("Rss:", 0) != 0) continue;
        const std::size_t bytes = std::stoull(line.substr(4)) * 1024;
        memory.resident += bytes;
        if (path == "[heap]") memory.heap += bytes;
        else if (path.empty() || path.front() == '[') memory.anonymous += bytes;
        else if (IsGlDriver(path)) memory.glDriver += bytes;
        else memory.files += bytes;
    }
    if (const auto malloc = sys::ReadMallocFigures()) {
        memory.mallocInUse = malloc->inUse;
        memory.mallocFree = malloc->free;
    }
    return memory;
}

}  // namespace platform
