// The browser page's entry point: the page calls zurvodat_run once it has copied the log and the
// command line into the module's buffers.
#include "app/zurvodat.h"
#include "platform/wasm/page.h"

// Never returns: the run ends in a trap.
ZURVODAT_EXPORT(zurvodat_run) void zurvodat_run(int argument_count, long file_size) {
    int argc = 0;
    const char* const* argv = page::start_run(argument_count, file_size, argc);
    zurvodat(argc, argv);
}
