#pragma once
// Engine events for tests and debugging, one line each on standard error:
//   t=GAMETIME rt=REALTIME frame=N EVENT
// (the host adds "state-hash HEX" every N frames when asked for: host/state_hash.h).
#include <iosfwd>
#include <string_view>

namespace platform {

class Time;

class Trace {
public:
    // A trace that writes nothing unless `out` is given.
    explicit Trace(std::ostream* out = nullptr) : _out(out) {}
    bool enabled() const { return _out != nullptr; }
    void Event(const Time& time, std::string_view event) const;

private:
    std::ostream* _out;
};

}  // namespace platform
