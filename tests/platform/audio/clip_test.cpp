// Clips: WAV reading, the synthesised sounds, and resolving clip names from scene data.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/audio/audio.h"
#include "support/test_support.h"

namespace platform::audio {
namespace {

using ::testing::HasSubstr;

// A WAV file written field by field, independent of the reader under test.
struct WavFile {
    // 1 is integer PCM and 3 is floating point, as the cases below pair them with sample data.
    // Nothing here checks that the fields agree with each other, so a test can write a header that
    // its samples contradict.
    std::uint16_t encoding = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint16_t bits = 16;
    std::string samples;     // raw data chunk
    bool extensible = false;  // the real encoding moves into the sub-format GUID
    bool listChunk = false;   // an odd-sized chunk that readers must skip, padding included

    // Appends the low `bytes` bytes of value, least significant first, as WAV stores numbers:
    // 48000 (0xBB80) in four bytes gives 80 BB 00 00. Higher bytes are dropped.
    static void Put(std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // The stored size is that of the body alone; the pad byte that brings an odd body to an even
    // length is not counted. "abc" is written with size 3 but takes 4 bytes.
    static void Chunk(std::string& out, std::string_view id, const std::string& body) {
        out += id;
        Put(out, static_cast<std::uint32_t>(body.size()), 4);
        out += body;
        if (body.size() % 2) out.push_back('\0');
    }
    // Each chunk is built whole before it is appended, since its size precedes its contents. The
    // format chunk comes to 16 bytes for a plain file and 40 for an extensible one.
    std::string Bytes() const {
        std::string fmt;
        Put(fmt, extensible ? 0xFFFE : encoding, 2);
        Put(fmt, channels, 2);
        Put(fmt, sampleRate, 4);
        // Bytes per second, followed by bytes per frame: 16-bit mono at 48000 gives 96000 and 2,
        // 32-bit stereo gives 384000 and 8.
        Put(fmt, sampleRate * channels * bits / 8, 4);
        Put(fmt, channels * bits / 8, 2);
        Put(fmt, bits, 2);
        if (extensible) {
            // The extension that follows this size field is 22 bytes: 2 for the valid bits, 4 for
            // the speaker mask and 16 for the sub-format, whose first two bytes carry the real
            // encoding.
            Put(fmt, 22, 2);
            Put(fmt, bits, 2);
            Put(fmt, channels == 2 ? 3 : 4, 4);
            Put(fmt, encoding, 2);
            // The length is passed explicitly because the bytes include zeros, where a plain C
            // string would end.
            fmt += std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);  // rest of the sub-format GUID
        }
        std::string body = "WAVE";
        Chunk(body, "fmt ", fmt);
        if (listChunk) Chunk(body, "LIST", "abc");
        Chunk(body, "data", samples);
        std::string file = "RIFF";
        // Counts everything after this field, "WAVE" included, so it equals the file's length less
        // 8.
        Put(file, static_cast<std::uint32_t>(body.size()), 4);
        return file + body;
    }
};

// Negative values go out in two's complement: -32768 becomes the bytes 00 80.
std::string Pcm16(const std::vector<std::int16_t>& values) {
    std::string out;
    for (std::int16_t v : values) WavFile::Put(out, static_cast<std::uint16_t>(v), 2);
    return out;
}

// Writes the bit pattern unchanged, so values beyond 1 and even NaN reach the reader as given.
std::string Float32(const std::vector<float>& values) {
    std::string out;
    for (float v : values) WavFile::Put(out, std::bit_cast<std::uint32_t>(v), 4);
    return out;
}

// Views the string's bytes without copying them. An empty result means refusal, with the reason
// left in error.
std::optional<AudioClip> Parse(const std::string& bytes, std::string& error) {
    return ParseWav(std::as_bytes(std::span(bytes.data(), bytes.size())), error);
}

TEST(Wav, WrittenFilesReadBackInTheClipFormat) {
    struct Case {
        const char* name;
        WavFile file;
        int rate;
        int channels;
        std::vector<float> expected;  // empty: only the length is checked
        std::size_t frames;
    };
    // Integers are scaled by their negative full scale: 16384 / 32768 is 0.5, and 32767 stays just
    // short of 1. Eight-bit samples are unsigned around 128, so 0xC0 (192) gives 64 / 128 = 0.5.
    // Floats beyond 1 are kept, not clamped. 2400 samples at 24000 Hz last 0.1 s, hence 4800
    // frames at 48 kHz; 400 samples in four channels are 100 frames.
    const Case cases[] = {
        {"mono16.wav", WavFile{.sampleRate = 44100, .samples = Pcm16({0, 16384, -32768, 32767})}, 44100, 1,
         {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}, 4},
        {"stereo_float.wav",
         WavFile{.encoding = 3, .channels = 2, .bits = 32, .samples = Float32({0.25f, -0.75f, 1.5f, 0.0f}),
                 .listChunk = true},
         48000, 2, {0.25f, -0.75f, 1.5f, 0.0f}, 2},
        {"extensible.wav", WavFile{.encoding = 3, .bits = 32, .samples = Float32({-0.5f, 0.125f}), .extensible = true},
         48000, 1, {-0.5f, 0.125f}, 2},
        {"unsigned8.wav", WavFile{.bits = 8, .samples = std::string("\x80\xC0\x40", 3)}, 48000, 1, {0.0f, 0.5f, -0.5f}, 3},
        // Other rates are resampled to 48 kHz and more channels folded to two, once, at load.
        {"22khz.wav", WavFile{.sampleRate = 24000, .samples = Pcm16(std::vector<std::int16_t>(2400, 1000))}, 48000, 1,
         {}, 4800},
        {"quad.wav", WavFile{.channels = 4, .samples = Pcm16(std::vector<std::int16_t>(400, 1000))}, 48000, 2, {}, 100},
    };
    test::TempDir assets;
    std::ostringstream logText;
    Log log(logText);
    ClipLibrary library(assets.path(), log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(assets / (std::string("sounds/") + c.name), c.file.Bytes());
        const ClipRef clip = library.Get(std::string("sounds/") + c.name);
        ASSERT_TRUE(clip) << logText.str();
        EXPECT_EQ(clip->sampleRate, c.rate);
        EXPECT_EQ(clip->channels, c.channels);
        // Exact comparison works because these cases are not resampled and their values have exact
        // binary forms.
        if (!c.expected.empty()) {
            EXPECT_EQ(clip->samples, c.expected);
        }
        // The slack is 2 percent: 96 frames for the resampled clip, but under a tenth of a frame
        // for the four-frame one, which must therefore match exactly.
        EXPECT_NEAR(static_cast<double>(clip->frames()), static_cast<double>(c.frames), static_cast<double>(c.frames) / 50.0);
        EXPECT_EQ(library.Get(std::string("sounds/") + c.name), clip) << "read once, then shared";
    }
}

TEST(Wav, BrokenFilesAreRefusedWithAReason) {
    const WavFile good{.samples = Pcm16({1, 2, 3, 4})};
    const std::string valid = good.Bytes();
    // Changes a copy of the good file and serialises it again, so sizes are recomputed and the
    // changed fields are the only thing wrong with the result.
    const auto with = [&](auto change) {
        WavFile f = good;
        change(f);
        return f.Bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The good file has a 44-byte header and 8 bytes of samples. Dropping the last 3 leaves a data
    // chunk that declares 8 bytes and holds 5. The first 36 bytes are the 12-byte RIFF header and
    // the whole format chunk, so that file ends just before its data chunk.
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"not RIFF", "RIFX" + valid.substr(4), "RIFF/WAVE"},
        {"cut short", valid.substr(0, valid.size() - 3), "past the end"},
        {"no data chunk", valid.substr(0, 36), "not a WAV file"},
        {"16-bit float", with([](WavFile& f) { f.encoding = 3; }), "not a WAV file"},
        {"no channels", with([](WavFile& f) { f.channels = 0; }), "not a WAV file"},
        {"no samples", with([](WavFile& f) { f.samples.clear(); }), "no samples"},
        {"NaN sample", with([](WavFile& f) {
             f.encoding = 3;
             f.bits = 32;
             f.samples = Float32({0.0f, std::numeric_limits<float>::quiet_NaN()});
         }), "finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so a reason left by the previous one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, error));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
}

TEST(Wav, AFolderOrAMissingFileIsNamedInTheMessage) {
    test::TempDir assets;
    // The folder has a .wav name, so the refusal has to come from what is on disk and not from the
    // extension.
    std::filesystem::create_directories(assets / "sounds/folder.wav");
    std::string error;
    EXPECT_FALSE(LoadWav(assets / "sounds/folder.wav", error));
    EXPECT_THAT(error, HasSubstr("folder.wav: not a regular file"));
    EXPECT_FALSE(LoadWav(assets / "sounds/gone.wav", error));
    EXPECT_THAT(error, HasSubstr("gone.wav: cannot open the file"));
}

// Takes the samples of all channels together. An empty clip gives 0 / 0, a NaN, which fails the
// callers' greater-than checks.
float Rms(const AudioClip& clip) {
    double sum = 0.0;
    for (float s : clip.samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(clip.samples.size())));
}

TEST(Synth, EverySoundHasItsLengthAndIsAudibleAndRepeatable) {
    for (Synth kind : {Synth::Impact, Synth::Coin, Synth::Ambience, Synth::Click, Synth::Beep, Synth::Purchase}) {
        SCOPED_TRACE(static_cast<int>(kind));
        SynthRecipe recipe = DefaultRecipe(kind);
        // One short length for all kinds makes the frame count predictable: 0.25 s at 44100 Hz is
        // 11025 frames.
        recipe.seconds = 0.25f;
        recipe.sampleRate = 44100;
        const AudioClip clip = Synthesize(recipe);
        EXPECT_EQ(clip.sampleRate, 44100);
        EXPECT_EQ(clip.frames(), 11025u);
        EXPECT_GT(Rms(clip), 0.02f);
        float peak = 0.0f;
        for (float s : clip.samples) peak = std::max(peak, std::abs(s));
        EXPECT_LE(peak, 1.0f);
        EXPECT_EQ(Synthesize(recipe).samples, clip.samples) << "fixed-seed noise";
    }
}

TEST(Synth, MusicIsWholeBarsOfStereoAtItsTempo) {
    for (Synth kind : {Synth::GarageMusic, Synth::DriveMusic}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const SynthRecipe recipe = DefaultRecipe(kind);
        const AudioClip clip = Synthesize(recipe);
        // The recipe's frequency is a tempo in beats per minute here, with four beats to a bar:
        // 120 would give bars of 2 s.
        const double bar = 4.0 * 60.0 / recipe.frequency;
        EXPECT_EQ(clip.channels, 2);
        // The half-bar shift keeps rounding from wrapping the remainder. With 2 s bars, a length
        // of 7.9999 s leaves 1.9999 unshifted, which looks far from whole; shifted, it leaves
        // 0.9999, close to the expected 1.
        EXPECT_NEAR(std::fmod(clip.length() + bar / 2.0, bar), bar / 2.0, 1e-3) << "whole bars";
        EXPECT_GT(Rms(clip), 0.03f);
        std::vector<float> left, right;
        for (std::size_t i = 0; i < clip.frames(); ++i) {
            left.push_back(clip.samples[i * 2]);
            right.push_back(clip.samples[i * 2 + 1]);
        }
        EXPECT_NE(left, right) << "panned, not mono twice";
    }
}

TEST(Synth, LoopingSoundsJoinWithoutASeam) {
    for (Synth kind : {Synth::Ambience, Synth::GarageMusic, Synth::DriveMusic}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const AudioClip clip = Synthesize(DefaultRecipe(kind));
        const auto channels = static_cast<std::size_t>(clip.channels);
        const std::size_t n = clip.frames();
        for (std::size_t c = 0; c < channels; ++c) {
            // Reads one channel of the interleaved samples, so that steps are measured within a
            // channel and not between left and right.
            const auto at = [&](std::size_t frame) { return clip.samples[frame * channels + c]; };
            float largestStep = 0.0f;
            // The clip sets its own limit: the wrap from last frame to first may be as large as
            // the steepest step between neighbours, whatever the loudness.
            for (std::size_t i = 1; i < n; ++i) largestStep = std::max(largestStep, std::abs(at(i) - at(i - 1)));
            EXPECT_LE(std::abs(at(0) - at(n - 1)), largestStep)
                << "the jump back to the start is no bigger than any step";
        }
    }
}

TEST(ClipLibrary, ResolvesSynthNamesOnceAndRefusesWhatIsNotASound) {
    test::TempDir assets;
    // A valid WAV outside sounds/, so a refusal below must be due to the name and not to the
    // contents.
    test::WriteFile(assets / "secret.wav", WavFile{.samples = Pcm16({1})}.Bytes());
    std::ostringstream logText;
    Log log(logText);
    ClipLibrary library(assets.path(), log);
    for (const char* name : {"synth:impact", "synth:coin", "synth:ambience", "synth:click", "synth:beep",
                             "synth:purchase", "synth:music-garage", "synth:music-drive"}) {
        const ClipRef clip = library.Get(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(library.Get(name), clip) << "built once, then shared";
    }
    EXPECT_EQ(logText.str(), "");

    // Besides unknown, missing and wrongly typed names, these try to leave sounds/ by a parent
    // step, an absolute path and backslashes. The engine is refused here because it is generated
    // live and has no clip.
    for (const char* name : {"synth:siren", "synth:engine", "secret.wav", "sounds/../secret.wav", "/etc/secret.wav", "sounds/x.mp3",
                             "sounds\\..\\secret.wav", "sounds/missing.wav", ""}) {
        SCOPED_TRACE(name);
        logText.str("");
        EXPECT_FALSE(library.Get(name));
        EXPECT_THAT(logText.str(), HasSubstr("[warning] Audio clip '" + std::string(name) + "'"));
        // Clearing the log between the two calls shows that the second refusal adds nothing of its
        // own.
        logText.str("");
        EXPECT_FALSE(library.Get(name));
        EXPECT_EQ(logText.str(), "") << "warned once";
    }
}

// MakeLiveSound has three outcomes: a sound, nothing with an empty error for names that are not
// live sounds, and nothing with a reason for a live sound with bad settings. The error string is
// shared, so the failing case comes last.
TEST(ClipLibrary, TheEngineIsALiveSoundAndEverySoundHasItsGroup) {
    std::string error;
    EXPECT_TRUE(MakeLiveSound("synth:engine", error));
    EXPECT_TRUE(MakeLiveSound("synth:engine cylinders=6 seed=4", error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(MakeLiveSound("synth:impact", error));
    EXPECT_FALSE(MakeLiveSound("sounds/engine.wav", error));
    EXPECT_EQ(error, "") << "not live sounds, and nothing wrong with them";
    EXPECT_FALSE(MakeLiveSound("synth:engine cylinders=0", error));
    EXPECT_THAT(error, HasSubstr("bad setting 'cylinders=0'"));

    struct Case {
        const char* name;
        Group group;
    };
    // The group follows from the name alone: no library exists here, and no horn.wav is written.
    // Settings after the name do not change it.
    for (const Case& c : {Case{"synth:engine cylinders=8", Group::Engine}, Case{"synth:ambience", Group::Ambience},
                          Case{"synth:music-garage", Group::Music}, Case{"synth:click", Group::Ui},
                          Case{"synth:purchase", Group::Ui}, Case{"synth:impact seed=2", Group::Effects},
                          Case{"sounds/horn.wav", Group::Effects}})
        EXPECT_EQ(GroupOfSound(c.name), c.group) << c.name;
}

TEST(ClipLibrary, SynthNamesMaySetTheRecipe) {
    test::TempDir assets;
    std::ostringstream logText;
    Log log(logText);
    ClipLibrary library(assets.path(), log);
    const ClipRef plain = library.Get("synth:impact");
    const ClipRef longer = library.Get("synth:impact seconds=0.8");
    // The two spaces are deliberate: extra blanks between settings are accepted.
    const ClipRef reseeded = library.Get("synth:impact  seed=7");
    ASSERT_TRUE(plain && longer && reseeded);
    EXPECT_NEAR(longer->length(), 0.8, 0.001);
    EXPECT_NEAR(reseeded->length(), plain->length(), 0.001);
    EXPECT_NE(reseeded->samples, plain->samples) << "another seed, another crack";
    EXPECT_EQ(logText.str(), "");

    // In turn: a zero length, text for a number, an unknown setting, a fraction where a whole
    // number is needed, a missing value, and a number beyond the range of double.
    for (const char* name : {"synth:impact seconds=0", "synth:impact seconds=abc", "synth:impact volume=2",
                             "synth:impact seed=1.5", "synth:impact frequency=", "synth:impact seconds=1e400"}) {
        SCOPED_TRACE(name);
        logText.str("");
        EXPECT_FALSE(library.Get(name));
        EXPECT_THAT(logText.str(), HasSubstr("bad setting"));
    }
}

}  // namespace
}  // namespace platform::audio
