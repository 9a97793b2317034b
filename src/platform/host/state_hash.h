#pragma once
// "state-hash HEX", every N frames when asked for: a hash of the simulation's state, so two
// runs of the same input that part ways say on which frame they did.
#include <cstdint>

namespace platform {

class Engine;

// The clocks, the time scale, every object of the active scene (its place in the tree, active
// flag and local transform: whatever moved, a body, an animation or the camera, shows) and every
// stored value. Bit-exact: equal runs hash equal on every machine that runs them the same.
std::uint64_t StateHash(const Engine& engine);

// The "state-hash HEX" event at the end of every `everyFrames`-th frame.
void TraceStateHash(const Engine& engine, long everyFrames);

}  // namespace platform
