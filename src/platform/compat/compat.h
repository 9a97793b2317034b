#pragma once
// The few language and library pieces that not every standard library we build with offers
// (the browser build's libc++ lags the desktop's libstdc++). Each header gives one piece under
// the same name everywhere, taking the standard one where it exists:
//   coroutine.h  coroutine_handle, suspend_always
//   charconv.h   floating-point ToChars (shortest round-trip text) and FromChars
//   bit.h        BitCast
#include "platform/compat/bit.h"
#include "platform/compat/charconv.h"
#include "platform/compat/coroutine.h"
