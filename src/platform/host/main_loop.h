#pragma once
// Runs the game's frames the way the platform wants them run: on the desktop a loop until the
// game ends, returning the exit status; in a browser the page's animation frames (main() then
// returns at once and the game goes on). Whatever the host needs lives as long as the loop.
#include <iosfwd>
#include <memory>

#include "platform/host/host.h"
#include "platform/runtime/registry.h"

namespace platform {

int RunMainLoop(HostOptions options, std::unique_ptr<const ComponentRegistry> registry, std::ostream& out,
                std::ostream& err);

}  // namespace platform
