/*
 * Folds the engine's clocks, active scene and stored preferences into one 64-bit number by feeding
 * them, in a fixed order, through a running hash. StateHash starts a new hash on each call, and
 * TraceStateHash decides whether a frame is due before paying for one. Each byte is mixed into
 * what came before, so adding, dropping or reordering a field makes new hashes incomparable with
 * older traces.
 */
#include "platform/host/state_hash.h"

#include <cstdio>
#include <cstring>

#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"

namespace platform {
namespace {

// FNV-1a: simple, the same function on every platform, and fast enough for a whole scene. What it
// hashes (floats from the simulation) is the same only on one processor family: see state_hash.h.
class Fnv {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) _h = (_h ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void Value(const T& value) {
        // Hashes the raw bytes, so a T with padding or pointers could differ between equal runs;
        // 0.0f and -0.0f also hash differently.
        Bytes(&value, sizeof value);
    }
    void Text(std::string_view text) {
        // The length goes first so that "ab" then "c" does not feed the same bytes as "a" then
        // "bc".
        Value(text.size());
        Bytes(text.data(), text.size());
    }
    std::uint64_t value() const { return _h; }

private:
    std::uint64_t _h = 0xcbf29ce484222325ull;
};

void HashObject(Fnv& h, const GameObject& o) {
    const Transform& t = o.transform();
    h.Text(o.name());
    h.Value(o.activeSelf());
    for (int i = 0; i < 3; ++i) h.Value(t.localPosition()[i]);
    for (int i = 0; i < 4; ++i) h.Value(t.localRotation()[i]);
    for (int i = 0; i < 3; ++i) h.Value(t.localScale()[i]);
    h.Value(t.childCount());
}

}  // namespace

std::uint64_t StateHash(const Engine& engine) {
    Fnv h;
    const Time& time = engine.time();
    h.Value(time.time());
    h.Value(time.realtimeSinceStartup());
    h.Value(time.frameCount());
    h.Value(time.timeScale());
    if (const Scene* scene = engine.activeScene()) {
        h.Text(scene->name());
        scene->Visit([&](GameObject& o) {
            HashObject(h, o);
            return true;
        });
    }
    for (const PreferenceStore::Entry& e : engine.prefs().Entries()) {
        h.Text(e.key);
        h.Value(e.type);
        h.Text(e.value);
    }
    return h.value();
}

void TraceStateHash(const Engine& engine, long everyFrames) {
    const Trace& trace = engine.trace();
    // The test for a positive interval must come before the modulo, which would divide by zero.
    if (!trace.enabled() || everyFrames <= 0 || engine.time().frameCount() % everyFrames != 0) return;
    char event[40];
    std::snprintf(event, sizeof event, "state-hash %016llx", static_cast<unsigned long long>(StateHash(engine)));
    trace.Event(engine.time(), event);
}

}  // namespace platform
