#pragma once
// Where this process's memory goes, as the system counts it (resident pages, Linux
// /proc/self/smaps): the OpenGL driver's own files (its code and the LLVM it compiles shaders
// with), the heap, other anonymous memory (large allocations, thread stacks, the driver's
// textures and buffers) and other mapped files (our binary and libraries).
#include <cstddef>
#include <iosfwd>
#include <optional>

namespace platform {

struct ProcessMemory {
    std::size_t resident = 0;
    std::size_t glDriver = 0;  // mapped files of the GL driver
    std::size_t heap = 0;
    std::size_t anonymous = 0;
    std::size_t files = 0;
    std::size_t mallocInUse = 0;  // what malloc has handed out and not got back, heap or not
    std::size_t mallocFree = 0;   // what malloc holds for reuse (resident or given back already); 0 where malloc does not tell
    std::size_t own() const { return resident - glDriver; }
};

// Nothing where /proc cannot be read.
std::optional<ProcessMemory> ReadProcessMemory();

}  // namespace platform
