// The command itself: the switch check, then the usage screen or the conversion. Each platform's
// start-up hands it the command line; it never returns.
#pragma once

[[noreturn]] void zurvodat(int argc, const char* const argv[]);
