#pragma once
// The coroutine types: <coroutine> where the library has it, else the Coroutines TS header
// that older libc++ ships (the same types, in std::experimental).
#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::compat {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace platform::compat
#else
#include <experimental/coroutine>
namespace platform::compat {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace platform::compat
#endif
