/*
 * Samples a path of evenly spaced poses and turns it into a compact byte record and back. Encode
 * writes the magic bytes, the version, the level, rate and pose count, then seven whole-number
 * changes per pose, and last a checksum over all of that. Decode reads the same order and gives up
 * with a reason at the first thing that does not fit. Any change to the layout or rounding has to
 * be made on both sides.
 */
#include "game/ghost_path.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Kelvaro::Game {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'K', 'G', 'H', 'O'};
constexpr float kMillimetres = 1000.0f;
// A rotation part from -1 to 1 becomes a whole number from -32767 to 32767; 0.5 becomes 16384.
constexpr float kRotationSteps = 32767.0f;

// Depends on the order of the bytes as well as their values. The product wraps at 32 bits by
// design, and stored records are accepted only while this arithmetic stays the same.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 2166136261u;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02, and 0 is a single zero byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutSigned(std::vector<std::uint8_t>& out, std::int64_t v) {
    // Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and changes from -64
    // to 63 fit in one byte.
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}
    // Empty when the bytes run out inside a number, or when a tenth byte still asks for more.
    std::optional<std::uint64_t> Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64 && _at < _bytes.size(); shift += 7) {
            const std::uint8_t b = _bytes[_at++];
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return std::nullopt;
    }
    std::optional<std::int64_t> Signed() {
        const auto v = Varint();
        if (!v) return std::nullopt;
        // Undoes PutSigned: 3 gives 1 ^ -1, which is -2.
        return static_cast<std::int64_t>(*v >> 1) ^ -static_cast<std::int64_t>(*v & 1);
    }
    std::size_t at() const { return _at; }

private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _at = 0;
};

// A pose as whole steps: millimetres and rotation steps.
using Steps = std::array<std::int64_t, 7>;

Steps Quantise(const GhostPose& p) {
    Steps s{};
    for (int i = 0; i < 3; ++i) s[i] = std::llround(p.position[i] * kMillimetres);
    const platform::Quat q = glm::normalize(p.rotation);
    const float parts[4] = {q.x, q.y, q.z, q.w};
    // Rounding can leave a normalised part just over 1; the clamp keeps it within the steps.
    for (int i = 0; i < 4; ++i) s[3 + i] = std::llround(std::clamp(parts[i], -1.0f, 1.0f) * kRotationSteps);
    return s;
}

GhostPose FromSteps(const Steps& s) {
    GhostPose p;
    for (int i = 0; i < 3; ++i) p.position[i] = static_cast<float>(s[i]) / kMillimetres;
    // The constructor takes w first, while the steps hold x, y, z, w.
    const platform::Quat q(static_cast<float>(s[6]), static_cast<float>(s[3]), static_cast<float>(s[4]),
                           static_cast<float>(s[5]));
    p.rotation = glm::length(q) > 0.0f ? glm::normalize(q) : platform::Quat{1.0f, 0.0f, 0.0f, 0.0f};
    return p;
}

}  // namespace

float GhostPath::duration() const {
    // The time between first and last pose: 101 poses at 50 a second last 2 seconds. The empty
    // case must go first, as size() - 1 would wrap.
    return poses.empty() ? 0.0f : static_cast<float>(poses.size() - 1) / static_cast<float>(rate);
}

// Times before 0 give the first pose and times past the end hold the last. At a rate of 50, 0.05 s
// is index 2.5, halfway between poses 2 and 3.
GhostPose GhostPath::At(float seconds) const {
    if (poses.empty()) return {};
    const float index = std::max(seconds, 0.0f) * static_cast<float>(rate);
    const auto first = static_cast<std::size_t>(index);
    if (first + 1 >= poses.size()) return poses.back();
    const float t = index - static_cast<float>(first);
    const GhostPose& a = poses[first];
    const GhostPose& b = poses[first + 1];
    return {glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t)};
}

std::vector<std::uint8_t> GhostPath::Encode() const {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    PutVarint(out, static_cast<std::uint64_t>(level));
    PutVarint(out, static_cast<std::uint64_t>(rate));
    PutVarint(out, poses.size());
    // Starting from zeros stores the first pose whole; Decode starts from zeros too.
    Steps before{};
    platform::Quat previous{1.0f, 0.0f, 0.0f, 0.0f};
    for (const GhostPose& pose : poses) {
        // q and -q are the same rotation: keep to the side of the last one, so the changes stay small.
        GhostPose p = pose;
        if (glm::dot(p.rotation, previous) < 0.0f) p.rotation = -p.rotation;
        previous = p.rotation;
        const Steps now = Quantise(p);
        for (std::size_t i = 0; i < now.size(); ++i) PutSigned(out, now[i] - before[i]);
        // Changes are taken between rounded steps, so rounding errors do not add up along the
        // path.
        before = now;
    }
    const std::uint32_t sum = Checksum(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

std::optional<GhostPath> GhostPath::Decode(std::span<const std::uint8_t> bytes, int level, std::string& why) {
    auto fail = [&](const char* reason) {
        why = reason;
        return std::nullopt;
    };
    // The length test also keeps the version byte and the four checksum bytes below within the
    // record.
    if (bytes.size() < kMagic.size() + 1 + 4 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return fail("not a ghost record");
    if (bytes[kMagic.size()] != kVersion) return fail("a ghost record of another version");
    const auto body = bytes.first(bytes.size() - 4);
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(bytes[body.size() + i]) << (8 * i);
    if (stored != Checksum(body)) return fail("the record is damaged (its checksum does not match)");

    Reader in(body.subspan(kMagic.size() + 1));
    const auto storedLevel = in.Varint();
    const auto rate = in.Varint();
    const auto count = in.Varint();
    if (!storedLevel || !rate || !count) return fail("the record is cut short");
    if (*storedLevel != static_cast<std::uint64_t>(level)) return fail("the record is another level's");
    if (*rate < 1 || *rate > 1000) return fail("the record's rate is out of range");
    // Checked before the reserve, so a false count cannot ask for huge memory. GhostCar stops
    // recording at the same limit.
    if (*count > *rate * kMaxSeconds) return fail("the record is longer than any level");
    GhostPath path;
    path.level = level;
    path.rate = static_cast<int>(*rate);
    path.poses.reserve(static_cast<std::size_t>(*count));
    Steps now{};
    for (std::uint64_t k = 0; k < *count; ++k) {
        for (std::int64_t& s : now) {
            const auto change = in.Signed();
            if (!change) return fail("the record is cut short");
            // Wraps rather than overflows on a record made to look right.
            s = static_cast<std::int64_t>(static_cast<std::uint64_t>(s) + static_cast<std::uint64_t>(*change));
        }
        path.poses.push_back(FromSteps(now));
    }
    // The reader started after the magic and version, so these are taken off the body's length
    // too.
    if (in.at() != body.size() - kMagic.size() - 1) return fail("the record has bytes past its end");
    return path;
}

}  // namespace Kelvaro::Game
