// What the browser page's entry point (src/entry/wasm.cpp) and the services beside it share.
#pragma once

// What the page calls. Sizes and places are in bytes of the module's memory.
#define ZURVODAT_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace page {

// Takes in what the page has copied into the module's buffers: file_size is the whole file's
// size, of which the first bytes (up to the log buffer's capacity) are in the log buffer, -1
// when there is no file, or -2 for a folder; argument_count arguments lie in the arguments
// buffer. Returns the arguments, null-ended, and their count in argc.
const char* const* start_run(int argument_count, long file_size, int& argc);

} // namespace page
