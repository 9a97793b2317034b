/*
 * Turns the bytes of a WAV file into a float clip. LoadWav reads the whole file into memory and
 * hands it to ParseWav, which walks the chunks in file order, skipping those it doesn't know. A
 * fmt chunk has to come before the data chunk, because ReadSamples decodes with the format that
 * ReadFormat has checked. The first data chunk ends the walk, whether it decodes or not. Failures
 * travel back as an empty result with a reason in `error`.
 */
#include "platform/audio/wav.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace platform::audio {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian reads at an offset the caller has checked.
std::uint16_t U16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8);
}
// The high half is widened to unsigned before the shift; left as a promoted int, a set top bit
// would land in the sign.
std::uint32_t U32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}
// Compares exactly four bytes, so the tag needs four characters, counting the space in "fmt ", and
// the caller makes sure four bytes remain at the offset.
bool Tag(std::span<const std::byte> b, std::size_t at, std::string_view tag) {
    return std::memcmp(b.data() + at, tag.data(), 4) == 0;
}

struct Format {
    std::uint16_t encoding = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    // Bytes in one frame across the channels: 4 for 16-bit stereo.
    std::size_t blockAlign = 0;
};

// Fills `f` as it goes, so after a false return it may hold values that were refused.
bool ReadFormat(std::span<const std::byte> body, Format& f, std::string& error) {
    if (body.size() < 16) {
        error = "the fmt chunk is too short";
        return false;
    }
    f.encoding = U16(body, 0);
    f.channels = U16(body, 2);
    // A rate too large for an int turns negative here and is refused by the rate check below.
    f.sampleRate = static_cast<int>(U32(body, 4));
    f.blockAlign = U16(body, 12);
    f.bits = U16(body, 14);
    // Extensible headers carry the real encoding in the first two bytes of the sub-format GUID.
    if (f.encoding == kFormatExtensible) {
        if (body.size() < 26) {
            error = "the extensible fmt chunk is too short";
            return false;
        }
        f.encoding = U16(body, 24);
    }
    const bool pcm16 = f.encoding == kFormatPcm && f.bits == 16;
    const bool float32 = f.encoding == kFormatFloat && f.bits == 32;
    if (!pcm16 && !float32) {
        error = "only 16-bit PCM and 32-bit float samples are supported (encoding " + std::to_string(f.encoding) +
                ", " + std::to_string(f.bits) + " bits)";
        return false;
    }
    if (f.channels != 1 && f.channels != 2) {
        error = "only mono and stereo are supported, not " + std::to_string(f.channels) + " channels";
        return false;
    }
    if (f.sampleRate != 44100 && f.sampleRate != 48000) {
        error = "only 44100 and 48000 Hz are supported, not " + std::to_string(f.sampleRate);
        return false;
    }
    // This also makes the block size non-zero, which the remainder in ReadSamples relies on.
    // 16-bit stereo has to say 2 * 16 / 8 = 4.
    if (f.blockAlign != static_cast<std::size_t>(f.channels * f.bits / 8)) {
        error = "the block size does not match the channels and sample size";
        return false;
    }
    return true;
}

bool ReadSamples(std::span<const std::byte> data, const Format& f, AudioClip& clip, std::string& error) {
    if (data.empty() || data.size() % f.blockAlign != 0) {
        error = data.empty() ? "the file holds no samples" : "the data chunk ends inside a frame";
        return false;
    }
    // Counts samples over all channels, not frames: 4000 bytes of 16-bit stereo are 1000 frames
    // but 2000 samples.
    const std::size_t count = data.size() / static_cast<std::size_t>(f.bits / 8);
    clip.sampleRate = f.sampleRate;
    clip.channels = f.channels;
    clip.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (f.bits == 16) {
            // The signed cast restores the sign: 0x8000 becomes -32768 and so -1.0, while the
            // largest value, 32767, stays just under 1.
            clip.samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(data, i * 2))) / 32768.0f;
        } else {
            const float v = std::bit_cast<float>(U32(data, i * 4));
            // One NaN would poison the whole mix.
            if (!std::isfinite(v)) {
                error = "sample " + std::to_string(i) + " is not a finite number";
                return false;
            }
            // Float samples are kept as stored, even beyond -1 to 1.
            clip.samples[i] = v;
        }
    }
    return true;
}

}  // namespace

std::optional<AudioClip> ParseWav(std::span<const std::byte> bytes, std::string& error) {
    if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    // The RIFF size is often wrong in files from careless tools; the chunks themselves are trusted.
    std::optional<Format> format;
    // Each pass has a whole 8-byte chunk header to read; a shorter leftover at the end is ignored.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = U32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compared with the bytes that remain rather than by adding to the offset, so a huge size
        // can't wrap around. The loop condition keeps the subtraction from going below zero.
        if (size > bytes.size() - body) {
            error = "a chunk runs past the end of the file";
            return std::nullopt;
        }
        const auto content = bytes.subspan(body, size);
        if (Tag(bytes, at, "fmt ")) {
            // Starts from a blank format, so a later fmt chunk replaces an earlier one entirely.
            format.emplace();
            if (!ReadFormat(content, *format, error)) return std::nullopt;
        } else if (Tag(bytes, at, "data")) {
            if (!format) {
                error = "the data chunk comes before the fmt chunk";
                return std::nullopt;
            }
            AudioClip clip;
            if (!ReadSamples(content, *format, clip, error)) return std::nullopt;
            return clip;
        }
        // A 5-byte chunk advances 8 + 6 bytes. If the pad byte is absent at the end of the file,
        // the offset lands past the end and the loop stops.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    error = format ? "the file has no data chunk" : "the file has no fmt chunk";
    return std::nullopt;
}

std::optional<AudioClip> LoadWav(const std::filesystem::path& file, std::string& error) {
    // Binary mode, since text mode on Windows would alter bytes that look like line endings.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open the file";
        return std::nullopt;
    }
    const std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto clip = ParseWav(std::as_bytes(std::span(raw)), error);
    // ParseWav knows only bytes, so the path is added here.
    if (!clip) error = file.string() + ": " + error;
    return clip;
}

}  // namespace platform::audio
