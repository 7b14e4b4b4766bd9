// Services for Windows (mingw-w64), on the C runtime's low-level handle calls. The core writes
// its own CR LF, so every handle we touch is switched to binary mode first: in text mode the
// runtime would add a second CR on output and swallow CRs and Ctrl-Z on input.
#include "platform/services.h"

#include "platform/read_all.h"
#include "platform/write_all.h"

#include <cerrno>
#include <climits>
#include <conio.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

namespace {

constexpr int input_handle = 0;
constexpr int output_handle = 1;
constexpr int error_handle = 2;
constexpr int ctrl_c = 3;

// The runtime's calls take an unsigned count; larger requests go in pieces of this size.
constexpr std::size_t largest_piece = INT_MAX;

unsigned piece_of(std::size_t remaining) {
    return static_cast<unsigned>(remaining < largest_piece ? remaining : largest_piece);
}

int handle_of(services::Channel channel) {
    return channel == services::Channel::output ? output_handle : error_handle;
}

HANDLE os_handle(int handle) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime gives out handles as numbers
    return reinterpret_cast<HANDLE>(_get_osfhandle(handle));
}

bool channels_binary = false;

void make_channels_binary() {
    if (!channels_binary) {
        _setmode(output_handle, _O_BINARY);
        _setmode(error_handle, _O_BINARY);
        channels_binary = true;
    }
}

enum class KeySource { unknown, console, stream };
KeySource key_source = KeySource::unknown;

// Only a console answers for its mode. _isatty would also take NUL, a printer or a serial line
// for the keyboard, which _getch then waits on for ever; every one of those is a stream whose
// end ends the wait.
KeySource find_key_source() {
    DWORD mode;
    if (GetConsoleMode(os_handle(input_handle), &mode))
        return KeySource::console;
    _setmode(input_handle, _O_BINARY);
    return KeySource::stream;
}

// _getch takes the console out of processed mode, so Ctrl-C arrives as a key; end as
// interrupted, the way Ctrl-C ends any other console program.
int console_key() {
    const int key = _getch();
    if (key == ctrl_c)
        std::raise(SIGINT);
    return key < 0 ? -1 : key & 0xFF;
}

int stream_key() {
    unsigned char key;
    return _read(input_handle, &key, 1) == 1 ? key : -1;
}

// The runtime turns the system's error code into an errno value by a table of its own, and
// falls back on "Invalid argument" (EINVAL), or "Permission denied" (EACCES) for the device
// faults, where the table lists no code: so a write into a pipe whose reader has gone, a full
// disk told by its other code and a failed read of a device are all misnamed, and Wine's
// runtime, with a table of its own again, misnames them alike. Those are named from the
// system's code (which the runtime keeps in _doserrno) instead.
services::Error reason_of_failure() {
    if (errno != EINVAL && errno != EACCES)
        return errno;
    switch (_doserrno) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return EIO;
    default:
        return errno;
    }
}

} // namespace

namespace services {

OpenResult open_file(const char* name) {
    const int handle = _open(name, _O_RDONLY | _O_BINARY);
    if (handle < 0)
        return {OpenOutcome::failed, -1, reason_of_failure()};
    return {OpenOutcome::opened, handle, 0};
}

long read_file(int handle, void* into, std::size_t size, Error& error) {
    return read_all(into, size, error, [handle](unsigned char* at, std::size_t count, Error& e) {
        const int n = _read(handle, at, piece_of(count));
        if (n < 0)
            e = reason_of_failure();
        return static_cast<long>(n);
    });
}

void close_file(int handle) {
    _close(handle);
}

// The system names each open file by its volume's serial number and its index on that volume.
// A file opened as the channel's own handle took the place of a closed channel, which stays
// closed.
bool is_same_file(int handle, Channel channel) {
    const int channel_handle = handle_of(channel);
    if (handle == channel_handle)
        return false;
    BY_HANDLE_FILE_INFORMATION file, written;
    return GetFileInformationByHandle(os_handle(handle), &file) &&
           GetFileInformationByHandle(os_handle(channel_handle), &written) &&
           file.dwVolumeSerialNumber == written.dwVolumeSerialNumber &&
           file.nFileIndexHigh == written.nFileIndexHigh &&
           file.nFileIndexLow == written.nFileIndexLow;
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    make_channels_binary();
    const int handle = handle_of(channel);
    return write_all(bytes, size, ENOSPC, error,
                     [handle](const unsigned char* from, std::size_t count, Error& e) {
                         const int n = _write(handle, from, piece_of(count));
                         if (n < 0)
                             e = reason_of_failure();
                         return static_cast<long>(n);
                     });
}

int read_key() {
    if (key_source == KeySource::unknown)
        key_source = find_key_source();
    return key_source == KeySource::console ? console_key() : stream_key();
}

const char* error_text(Error error) {
    return std::strerror(error);
}

void exit_process(int status) {
    _exit(status);
}

} // namespace services
