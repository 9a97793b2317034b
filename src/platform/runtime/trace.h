#pragma once
// Engine events for tests and debugging, one line each on standard error:
//   t=GAMETIME rt=REALTIME frame=N EVENT
// and, every N frames when asked for, "state-hash HEX": a hash of the simulation's state, so
// two runs of the same input that part ways say on which frame they did.
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace platform {

class Engine;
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

// The clocks, the time scale, every object of the active scene (its place in the tree, active
// flag and local transform: whatever moved, a body, an animation or the camera, shows) and every
// stored value. Bit-exact: equal runs hash equal on every machine that runs them the same.
std::uint64_t StateHash(const Engine& engine);

// The "state-hash HEX" event at the end of every `everyFrames`-th frame.
void TraceStateHash(const Engine& engine, long everyFrames);

}  // namespace platform
