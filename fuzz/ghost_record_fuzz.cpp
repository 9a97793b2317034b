// Ghost records as the ghost store hands them back: the first byte picks the level asked for,
// the rest is the record. One that decodes must encode to a record that decodes the same, and
// give a finite pose at any time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/ghost_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using Kelvaro::Game::GhostPath;
    const int level = data[0] % 12;
    std::string why;
    const auto path = GhostPath::Decode(std::span(data + 1, size - 1), level, why);
    if (!path) return 0;
    const auto again = GhostPath::Decode(path->Encode(), level, why);
    if (!again || again->poses.size() != path->poses.size() || again->rate != path->rate) std::abort();
    for (const float t : {-1.0f, 0.0f, 0.5f * path->duration(), path->duration(), path->duration() + 1.0f}) {
        const auto pose = path->At(t);
        if (!std::isfinite(pose.position.x + pose.position.y + pose.position.z + pose.rotation.w)) std::abort();
    }
    return 0;
}
