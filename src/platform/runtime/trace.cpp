/*
 * Writes each event as one line headed by both clocks and the frame number, flushed immediately;
 * without an output stream, nothing happens.
 */
#include "platform/runtime/trace.h"

#include <cstdio>
#include <ostream>

#include "platform/runtime/time.h"

namespace platform {

void Trace::Event(const Time& time, std::string_view event) const {
    if (!_out) return;
    char head[96];
    std::snprintf(head, sizeof head, "t=%.4f rt=%.4f frame=%ld ", time.time(), time.realtimeSinceStartup(),
                  time.frameCount());
    *_out << head << event << '\n' << std::flush;
}

}  // namespace platform
