// The portable float text conversion must write and read exactly what the library does, or
// stores and recordings written in a browser would differ from the desktop's.
#include "platform/compat/charconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace platform::compat {
namespace {

// The reference text: the shortest form that reads back to the same value. to_chars writes no
// terminator, so the string is built from the returned end pointer.
template <class T>
std::string Library(T value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return {text, r.ptr};
}

template <class T>
std::string Portable(T value) {
    char text[64];
    const auto r = portable::ToChars(text, text + sizeof text, value);
    EXPECT_EQ(r.ec, std::errc{});
    return {text, r.ptr};
}

// Bits must be the unsigned integer of T's size, because the random values are made by copying its
// bytes into a T.
template <class T, class Bits>
std::vector<T> Values(std::uint64_t seed) {
    constexpr int kRandom = 100000;
    // Includes both zeros, the limits of the type, and integers where exactness ends:
    // 9007199254740993 is 2^53 + 1, which double cannot hold and rounds to an even neighbour.
    std::vector<T> values = {T(0), -T(0), T(1), T(-1), T(0.1), T(100000), T(123456), T(1e7), T(1.5e-7), T(1e16),
                             T(1e22), T(1e23), T(0.3), T(2) / T(3), T(16777216), T(9007199254740993.0),
                             std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                             std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::epsilon(),
                             std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity()};
    // Powers of two, where the spacing changes.
    for (int e = std::numeric_limits<T>::min_exponent - 24; e < std::numeric_limits<T>::max_exponent; ++e)
        values.push_back(std::ldexp(T(1), e));
    // What the game stores: times, distances and money with a few decimals.
    for (int i = 0; i < 20000; ++i) values.push_back(T(i) / T(100));
    // A fixed seed makes a failure repeatable.
    std::mt19937_64 random(seed);
    for (int i = 0; i < kRandom; ++i) {
        // Random bit patterns reach all magnitudes, where evenly spread numbers would nearly all
        // be large. NaNs are dropped below because their text does not keep their exact bits.
        const auto bits = static_cast<Bits>(random());
        T value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
    }
    return values;
}

template <class T, class Bits>
void WritesAsTheLibrary() {
    for (const T value : Values<T, Bits>(22)) {
        const std::string expected = Library(value);
        ASSERT_EQ(Portable(value), expected);
        T read = 0;
        // Reads the library's text and not the portable one, so the reader is tested independently
        // of the writer.
        const auto r = portable::FromChars(expected.data(), expected.data() + expected.size(), read);
        ASSERT_EQ(r.ec, std::errc{}) << expected;
        ASSERT_EQ(r.ptr, expected.data() + expected.size()) << expected;
        // Compares bytes because == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&read, &value, sizeof value), 0) << expected;
    }
}

TEST(PortableCharconv, FloatsWriteAndReadBackAsTheLibraryDoes) { WritesAsTheLibrary<float, std::uint32_t>(); }
TEST(PortableCharconv, DoublesWriteAndReadBackAsTheLibraryDoes) { WritesAsTheLibrary<double, std::uint64_t>(); }

TEST(PortableCharconv, ReadsAndRefusesWhatTheLibraryDoes) {
    const char* const texts[] = {"1.5",   "-2",   "+1",    " 1",   "- 1",  "1e",    "1e+",  "1.5x",  ".5",
                                 "5.",    "0x10", "-0x1p3", "inf",  "-INF", "nan",   "nan(123)", "infinity",
                                 "1e400", "-1e400", "1e-400", "1e-310", "abc", "",    "-",     "00012.50e1",
                                 "3.4028236e38", "1e-46"};
    // Some texts fit one type only: 1e-310 is a subnormal double but too small for float, and
    // 3.4028236e38 is just beyond the largest float.
    for (const char* text : texts) {
        const char* end = text + std::strlen(text);
        for (int kind = 0; kind < 2; ++kind) {
            // 7 is a marker: from_chars leaves its output alone on failure, so the portable
            // version must also still hold 7 after a refusal.
            double libraryValue = 7, portableValue = 7;
            std::from_chars_result expected{}, got{};
            if (kind == 0) {
                float a = 7, b = 7;
                expected = std::from_chars(text, end, a);
                got = portable::FromChars(text, end, b);
                libraryValue = a;
                portableValue = b;
            } else {
                expected = std::from_chars(text, end, libraryValue);
                got = portable::FromChars(text, end, portableValue);
            }
            EXPECT_EQ(got.ec, expected.ec) << text << (kind ? " as double" : " as float");
            EXPECT_EQ(got.ptr, expected.ptr) << text << (kind ? " as double" : " as float");
            // NaN is unequal even to itself, so it needs a check of its own.
            if (std::isnan(libraryValue)) {
                EXPECT_TRUE(std::isnan(portableValue)) << text;
            } else {
                EXPECT_EQ(portableValue, libraryValue) << text << (kind ? " as double" : " as float");
            }
        }
    }
}

// "1.25" needs four characters and the buffer has three.
TEST(PortableCharconv, ShortBufferIsRefused) {
    char text[3];
    EXPECT_EQ(portable::ToChars(text, text + sizeof text, 1.25f).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace platform::compat
