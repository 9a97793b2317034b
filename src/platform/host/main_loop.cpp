/*
 * Runs the host to its exit status; the registry parameter outlives the host using it.
 */
#include "platform/host/main_loop.h"

namespace platform {

int RunMainLoop(HostOptions options, std::unique_ptr<const ComponentRegistry> registry, std::ostream& out,
                std::ostream& err) {
    Host host(std::move(options), *registry, out, err);
    return host.Run();
}

}  // namespace platform
