// Services for the browser page: the core as a WebAssembly module with no imports and no C
// library. The page copies the chosen file's first bytes and the command line into the
// module's memory, calls zurvodat_run (src/entry/wasm.cpp), and reads both output channels back
// once the run has ended. A run ends by a trap (the page sees a RuntimeError) after its status
// is set; a trap with no status set is a fault of the module itself. Every static here, like
// the core's, is one run's: the page starts each file from an instance as fresh (its memory
// and its stack pointer put back as instantiation left them).
#include "platform/wasm/page.h"

#include "platform/services.h"

#include <cstddef>

namespace {

// The core never reads past this many bytes of the log, so the rest of a larger file need not
// be copied in at all.
constexpr std::size_t log_capacity = 4096;
constexpr std::size_t arguments_capacity = 1024;
constexpr int argument_count_limit = 32;
// More than a full ring's rows or the usage screen; a run that outgrows it fails as a full disk.
constexpr std::size_t output_capacity = 32768;
constexpr std::size_t error_capacity = 4096;

constexpr int log_handle = 3;
// Numbered as Linux numbers them; only their texts ever leave the module.
constexpr services::Error no_such_file = 2;
constexpr services::Error is_a_directory = 21;
constexpr services::Error no_space = 28;
constexpr int no_status = -1;

unsigned char log_bytes[log_capacity];
// The sizes that stand for no file at all, and for a folder chosen in its place.
constexpr long no_file = -1;
constexpr long folder = -2;
long log_size = no_file;
std::size_t log_position;

char arguments[arguments_capacity];
const char* argument_list[argument_count_limit + 1];

struct Buffer {
    char* bytes;
    std::size_t capacity;
    std::size_t used;
};
char output_bytes[output_capacity];
char error_bytes[error_capacity];
Buffer output{output_bytes, output_capacity, 0};
Buffer error_output{error_bytes, error_capacity, 0};

int status = no_status;

// The arguments arrive one after another, each ended by a zero byte.
int split_arguments(int count) {
    if (count < 0 || count > argument_count_limit)
        count = 0;
    // A last argument cut off by the buffer's end still ends.
    arguments[arguments_capacity - 1] = '\0';
    const char* at = arguments;
    const char* const end = arguments + arguments_capacity;
    int found = 0;
    while (found < count && at < end) {
        argument_list[found++] = at;
        while (at < end && *at != '\0')
            ++at;
        ++at;
    }
    argument_list[found] = nullptr;
    return found;
}

} // namespace

namespace services {

OpenResult open_file(const char*) {
    if (log_size == no_file)
        return {OpenOutcome::failed, -1, no_such_file};
    log_position = 0;
    return {OpenOutcome::opened, log_handle, 0};
}

// A folder opens, as on Linux, and only its read fails: the page gets the words a Linux user
// would read.
long read_file(int, void* into, std::size_t size, Error& error) {
    if (log_size == folder) {
        error = is_a_directory;
        return -1;
    }
    const std::size_t available = static_cast<std::size_t>(log_size) - log_position;
    const std::size_t got = size < available ? size : available;
    __builtin_memcpy(into, log_bytes + log_position, got);
    log_position += got;
    return static_cast<long>(got);
}

void close_file(int) {}

// The page's channels are buffers, never the file that was chosen.
bool is_same_file(int, Channel) {
    return false;
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    Buffer& into = channel == Channel::output ? output : error_output;
    if (size > into.capacity - into.used) {
        error = no_space;
        return false;
    }
    __builtin_memcpy(into.bytes + into.used, bytes, size);
    into.used += size;
    return true;
}

// A buffer loses nothing at its close: what it took, the page reads.
bool close_output(Error&) {
    return true;
}

// Standard error reaches the page as bytes, as a file or a pipe takes it: the screen's own.
ScreenForm screen_form() {
    return ScreenForm::shift_jis;
}

// A page has no keyboard to wait on: the input has ended.
int read_key() {
    return -1;
}

// The texts of the only errors this platform can meet, as the C libraries word them.
const char* error_text(Error error) {
    switch (error) {
    case no_such_file:
        return "No such file or directory";
    case is_a_directory:
        return "Is a directory";
    case no_space:
        return "No space left on device";
    default:
        return "Unknown error";
    }
}

void exit_process(int exit_status) {
    status = exit_status;
    __builtin_trap();
}

} // namespace services

namespace page {

const char* const* start_run(int argument_count, long file_size, int& argc) {
    log_size = file_size == folder ? folder
               : file_size < 0 ? no_file
               : static_cast<std::size_t>(file_size) > log_capacity
                   ? static_cast<long>(log_capacity)
                   : file_size;
    argc = split_arguments(argument_count);
    return argument_list;
}

} // namespace page

ZURVODAT_EXPORT(zurvodat_log_buffer) unsigned char* zurvodat_log_buffer() {
    return log_bytes;
}

ZURVODAT_EXPORT(zurvodat_log_capacity) std::size_t zurvodat_log_capacity() {
    return log_capacity;
}

ZURVODAT_EXPORT(zurvodat_arguments_buffer) char* zurvodat_arguments_buffer() {
    return arguments;
}

ZURVODAT_EXPORT(zurvodat_arguments_capacity) std::size_t zurvodat_arguments_capacity() {
    return arguments_capacity;
}

ZURVODAT_EXPORT(zurvodat_status) int zurvodat_status() {
    return status;
}

ZURVODAT_EXPORT(zurvodat_output) const char* zurvodat_output() {
    return output.bytes;
}

ZURVODAT_EXPORT(zurvodat_output_size) std::size_t zurvodat_output_size() {
    return output.used;
}

ZURVODAT_EXPORT(zurvodat_error) const char* zurvodat_error() {
    return error_output.bytes;
}

ZURVODAT_EXPORT(zurvodat_error_size) std::size_t zurvodat_error_size() {
    return error_output.used;
}
