// The ends of a run: every message goes out through fail, and each way out flushes what is
// buffered before the process ends.
#pragma once

#include "app/messages.h"

namespace app {

// Flushes both streams and ends the process.
[[noreturn]] void end_run(int status);

// The message (subject, ": ", reason) on standard error, unless the reason has no text, then the
// end with status 1.
[[noreturn]] void fail(Subject subject, Reason reason);

// After the last row: flushes, checks, closes standard output and checks again, in this order.
// The status is 0 only if every byte of the rows reached standard output and the close lost none.
[[noreturn]] void finish_conversion();

} // namespace app
