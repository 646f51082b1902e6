#pragma once
// How long the tests let a stopped or cancelled job take to end.
//
// The program's promise is a second from the signal or the cancel
// (bench/stop_signals.py measures it on the real program). A test runs
// beside other tests on a loaded machine, and a sanitized build does the
// same work several times slower, so the bound the tests hold a job to is
// the promise with that much room: still far below what a phase that does
// not stop takes (tens of seconds).
#include <chrono>

#include "support/sanitized.h"

namespace tamvero::test {

inline constexpr std::chrono::milliseconds kStopPromise{1000};
inline constexpr std::chrono::milliseconds kStopBound = kStopPromise * (underAddressSanitizer() ? 8 : 2);

}  // namespace tamvero::test
