/*
 * Converts floats and doubles to and from text, through the standard library where its feature
 * macro reports floating-point support and through snprintf, strtof and strtod elsewhere. The
 * choice is made at compile time in Write and Read near the end, while the portable functions stay
 * callable either way. To write, ShortestDigits finds digits and an exponent, Shortest lays them
 * out both ways and picks one, and Put copies it out. To read, Parse refuses or cuts what strtod
 * would take and from_chars would not.
 */
#include "platform/compat/charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::compat {

namespace portable {

namespace {

// Floats go straight to strtof: rounding to double first and then to float can land on a
// neighbouring float.
template <class T>
T Read(const char* text, char** end) {
    if constexpr (sizeof(T) == sizeof(float)) {
        return std::strtof(text, end);
    } else {
        return std::strtod(text, end);
    }
}

// Digits "125" with exponent 2 are tried as "1.25e2"; a single digit gives "5.e0", which strtod
// also takes.
template <class T>
bool ReadsBack(const std::string& digits, int exponent, T value) {
    char text[64];
    std::snprintf(text, sizeof text, "%c.%se%d", digits[0], digits.c_str() + 1, exponent);
    return Read<T>(text, nullptr) == value;
}

// Writes no terminating zero, and leaves a buffer that is too small untouched.
std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// The shortest decimal digits that read back as `value` (> 0, finite), and the exponent of the
// first: value ~ d.ddd x 10^exponent. Among texts of that length, the one nearest the value.
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
    // 9 significant digits tell any two floats apart and 17 any two doubles, so the last round
    // needs no fallback.
    constexpr int kMost = sizeof(T) == sizeof(float) ? 9 : 17;
    char text[64];
    for (int count = 1; count <= kMost; ++count) {
        // printf rounds correctly, so this is the nearest text with `count` digits.
        std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
        const char* e = std::strchr(text, 'e');
        digits.assign(1, text[0]);
        if (count > 1) digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
        exponent = std::atoi(e + 1);
        if (ReadsBack(digits, exponent, value) || count == kMost) break;
        // Just above a power of two the values below lie closer together than those above, so
        // the next text up may read back when the nearest (below) does not.
        std::string up = digits;
        // Adds one to the last digit and carries: "129" becomes "130". "99" with exponent 0 runs
        // out of digits, so it becomes "10" with exponent 1, keeping the same count.
        int i = count - 1;
        for (; i >= 0 && up[static_cast<std::size_t>(i)] == '9'; --i) up[static_cast<std::size_t>(i)] = '0';
        int upExponent = exponent;
        if (i < 0) {
            up.insert(up.begin(), '1');
            up.pop_back();
            ++upExponent;
        } else {
            ++up[static_cast<std::size_t>(i)];
        }
        if (ReadsBack(up, upExponent, value)) {
            digits = up;
            exponent = upExponent;
            break;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T value) {
    // These have no digits to search for. The sign of a zero or NaN comes from signbit, because
    // comparing either with 0 does not show it.
    if (!std::isfinite(value) || value == 0) {
        const char* text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                           : std::isinf(value) ? (value < 0 ? "-inf" : "inf")
                                               : (std::signbit(value) ? "-0" : "0");
        return Put(first, last, text);
    }
    std::string digits;
    int exponent = 0;
    ShortestDigits(std::fabs(value), digits, exponent);
    const int count = static_cast<int>(digits.size());

    // Fixed text of a whole number gives its exact digits, as printf's would.
    std::string fixed;
    // The float 134217728 has the shortest digits 13421773, and padding those with a zero would
    // print 134217730, hence printf. The largest double has 309 digits, which the buffer holds.
    if (exponent >= count - 1) {
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        // Digits "125" with exponent 1 give "12.5"; below, with exponent -2, one zero is put in
        // and they give "0.0125".
        fixed.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        fixed.push_back('.');
        fixed.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
        fixed.append("0.");
        fixed.append(static_cast<std::size_t>(-exponent - 1), '0');
        fixed.append(digits);
    }
    std::string scientific(1, digits[0]);
    if (count > 1) {
        scientific.push_back('.');
        scientific.append(digits, 1);
    }
    const int magnitude = std::abs(exponent);
    scientific.append(exponent < 0 ? "e-" : "e+");
    if (magnitude < 10) scientific.push_back('0');
    scientific.append(std::to_string(magnitude));

    std::string text = value < 0 ? "-" : "";
    // 10000 ties with "1e+04" at five characters and stays fixed; 100000 is longer than "1e+05"
    // and turns scientific. The sign adds the same to both, so it is left out of the comparison.
    text += fixed.size() <= scientific.size() ? fixed : scientific;
    return Put(first, last, text);
}

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
    // from_chars takes no leading space or plus, and no hexadecimal without being asked.
    if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first)))
        return {first, std::errc::invalid_argument};
    // strtod reads up to a terminator, which the caller's range need not have, so it works on a
    // copy.
    std::string text(first, last);
    const std::size_t digit = text[0] == '-' ? 1 : 0;
    // Cuts "0x1F" to "0" and "-0x1F" to "-0", so the number read is zero and the stop is at the x.
    if (text.size() > digit + 1 && text[digit] == '0' && (text[digit + 1] == 'x' || text[digit + 1] == 'X'))
        text.resize(digit + 1);
    if (digit < text.size() && std::isspace(static_cast<unsigned char>(text[digit])))
        return {first, std::errc::invalid_argument};
    errno = 0;
    char* end = nullptr;
    const T read = Read<T>(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    // Carries the stopping place in the copy back to the caller's text.
    const char* stop = first + (end - text.c_str());
    // ERANGE may also come with a tiny nonzero result, which is kept. On overflow or underflow to
    // zero `value` stays as it was, though the returned pointer is past the number.
    if (errno == ERANGE && (std::isinf(read) || read == 0)) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc{}};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return Shortest(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Parse(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Parse(first, last, value);
}

}  // namespace portable

namespace {

#if defined(__cpp_lib_to_chars)
constexpr bool kLibraryHasFloats = true;
#else
constexpr bool kLibraryHasFloats = false;
#endif

template <class T>
std::to_chars_result Write(char* first, char* last, T value) {
    // The branch not taken is not instantiated, so a library without std::to_chars for floats
    // still compiles this.
    if constexpr (kLibraryHasFloats) {
        return std::to_chars(first, last, value);
    } else {
        return portable::ToChars(first, last, value);
    }
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
    if constexpr (kLibraryHasFloats) {
        return std::from_chars(first, last, value);
    } else {
        return portable::FromChars(first, last, value);
    }
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value) { return Write(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return Write(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}

}  // namespace platform::compat
