#pragma once
// "state-hash HEX", every N frames when asked for: a hash of the simulation's state, so two
// runs of the same input that part ways say on which frame they did.
#include <cstdint>

namespace platform {

class Engine;

// The clocks, the time scale, every object of the active scene (its place in the tree, active
// flag and local transform: whatever moved, a body, an animation or the camera, shows) and every
// stored value. Bit-exact: equal runs hash equal on machines of one processor family (the same
// binary on x86-64, say). Not across families: aarch64 fuses multiply-adds, and Bullet and libm
// round differently there, so positions drift apart from frame 2 on (about 2 mm after 6 s) and the
// hashes with them, while the inputs and the stored outcomes of a run stay the same.
std::uint64_t StateHash(const Engine& engine);

// The "state-hash HEX" event at the end of every `everyFrames`-th frame.
void TraceStateHash(const Engine& engine, long everyFrames);

}  // namespace platform
