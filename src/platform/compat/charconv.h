#pragma once
// Floating-point text conversion in the "C" locale. ToChars writes the shortest text that
// reads back as the same value (fixed or scientific, whichever is shorter, fixed on a tie),
// as std::to_chars does; FromChars reads what std::from_chars reads. Stored values and
// recordings depend on that text, so where the library has the standard functions they are
// used, and the portable versions below give the same bytes elsewhere.
#include <charconv>

namespace platform::compat {

std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// The portable versions, built on printf and strtod; public so tests can hold them against
// the library's.
namespace portable {
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
}  // namespace portable

}  // namespace platform::compat
