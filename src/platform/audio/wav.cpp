#include "platform/audio/wav.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/base/read_file.h"

namespace platform::audio {
namespace {

struct WavBufferFree {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};

// A game's sound effect is a few seconds; anything this big is not one.
constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

// Sounds at other rates are resampled once, at load, rather than by every voice as it plays.
int ClipRateFor(int rate) { return rate == 44100 || rate == 48000 ? rate : 48000; }

// SDL allocates each chunk at the size its header claims before reading it, so a few hostile
// bytes could ask for 4 GiB: the chunk headers are checked against the file's size first.
bool ChunksFit(std::span<const std::byte> bytes, std::string& error) {
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    return true;
}

}  // namespace

std::optional<AudioClip> ParseWav(std::span<const std::byte> bytes, std::string& error) {
    if (bytes.empty() || bytes.size() > kMaxBytes) {
        error = bytes.empty() ? "the file is empty" : "the file is larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
        return std::nullopt;
    }
    if (!ChunksFit(bytes, error)) return std::nullopt;
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 length = 0;
    if (!in || !SDL_LoadWAV_RW(in, 1, &spec, &raw, &length)) {
        error = std::string("not a WAV file SDL can read (") + SDL_GetError() + ")";
        return std::nullopt;
    }
    const std::unique_ptr<Uint8, WavBufferFree> owned(raw);
    if (length == 0) {
        error = "the file holds no samples";
        return std::nullopt;
    }

    AudioClip clip;
    clip.channels = spec.channels <= 2 ? spec.channels : 2;  // more than stereo is folded down by SDL
    clip.sampleRate = ClipRateFor(spec.freq);
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                          static_cast<Uint8>(clip.channels), clip.sampleRate) < 0) {
        error = std::string("cannot convert its samples (") + SDL_GetError() + ")";
        return std::nullopt;
    }
    // SDL converts in place, in a buffer big enough for every step of the way.
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), raw, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert its samples (") + SDL_GetError() + ")";
        return std::nullopt;
    }
    const auto converted = static_cast<std::size_t>(std::max(cvt.needed ? cvt.len_cvt : cvt.len, 0));
    const std::size_t frameFloats = static_cast<std::size_t>(clip.channels);
    clip.samples.resize(converted / sizeof(float) / frameFloats * frameFloats);
    if (clip.samples.empty()) {
        error = "the file holds no samples";
        return std::nullopt;
    }
    std::memcpy(clip.samples.data(), work.data(), clip.samples.size() * sizeof(float));
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        // One NaN would poison the whole mix.
        if (!std::isfinite(clip.samples[i])) {
            error = "sample " + std::to_string(i) + " is not a finite number";
            return std::nullopt;
        }
    return clip;
}

std::optional<AudioClip> LoadWav(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    if (!ReadSmallFile(file, kMaxBytes, bytes, error)) {
        error = file.string() + ": " + error;
        return std::nullopt;
    }
    auto clip = ParseWav(std::as_bytes(std::span(bytes.data(), bytes.size())), error);
    if (!clip) error = file.string() + ": " + error;
    return clip;
}

}  // namespace platform::audio
