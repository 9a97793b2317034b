#pragma once
// std::bit_cast, which older libc++ lacks; both compilers offer the builtin it is made of.
#include <type_traits>

namespace platform::compat {

template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
constexpr To BitCast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace platform::compat
