// The ends of a run: every message goes out through fail, and each way out flushes what is
// buffered before the process ends.
#pragma once

#include "app/messages.h"

namespace app {

// Flushes both streams and ends the process.
[[noreturn]] void end_run(int status);

// The message (subject, ": ", reason) on standard error, then the end with status 1.
[[noreturn]] void fail(Subject subject, Reason reason);

// After the last row: the status is 0 only if every byte of the rows reached standard output.
[[noreturn]] void finish_conversion();

} // namespace app
