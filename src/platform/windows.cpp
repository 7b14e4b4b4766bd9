// Services for Windows (mingw-w64), on the C runtime's low-level handle calls. The core writes
// its own CR LF, so every handle we touch is switched to binary mode first: in text mode the
// runtime would add a second CR on output and swallow CRs and Ctrl-Z on input.
#include "platform/services.h"

#include "platform/read_all.h"
#include "platform/whole_characters.h"
#include "platform/write_all.h"

#include <cerrno>
#include <climits>
#include <conio.h>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#include <winternl.h>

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

// Standard error, once the usage screen has found it to be a console: from then on it takes
// text, as UTF-16, which every console shows whatever its code page.
HANDLE error_console = nullptr;

// UTF-16 has at most as many units as the UTF-8 it came from has bytes.
constexpr std::size_t console_piece = 1024;
unsigned char console_bytes[console_piece];
wchar_t console_units[console_piece];
// A character cut by the end of one block, for the next.
services::HeldBytes console_held{};

// Returns how many bytes of the UTF-8 went out or are held for the next block, once every unit
// of the whole characters among them has been written.
long write_console(const unsigned char* from, std::size_t count, services::Error& error) {
    const services::Piece piece =
        services::next_piece(console_held, from, count, console_bytes, console_piece);
    const int units =
        piece.size == 0
            ? 0
            : MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(console_bytes),
                                  static_cast<int>(piece.size), console_units,
                                  static_cast<int>(console_piece));
    for (int done = 0; done < units;) {
        DWORD written = 0;
        if (!WriteConsoleW(error_console, console_units + done, static_cast<DWORD>(units - done),
                           &written, nullptr) ||
            written == 0) {
            error = EIO;
            return -1;
        }
        done += static_cast<int>(written);
    }
    return static_cast<long>(piece.taken);
}

// A file as the system names it: its index on its volume, and the volume's serial number, 0
// where the system can't tell it (Wine answers so).
struct FileIdentity {
    unsigned long long index_high;
    unsigned long long index_low;
    unsigned long long volume;
};

constexpr unsigned long long unknown_volume = 0;

// The identity that names the file system itself: a 64-bit serial and a 128-bit index, unique
// where the older 64-bit index is not (on ReFS).
bool identity_by_file_id(HANDLE handle, FileIdentity& identity) {
    FILE_ID_INFO information;
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &information, sizeof information))
        return false;
    unsigned long long halves[2];
    static_assert(sizeof halves == sizeof information.FileId);
    std::memcpy(halves, &information.FileId, sizeof halves);
    identity = {halves[1], halves[0], information.VolumeSerialNumber};
    return true;
}

bool identity_by_handle_information(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    identity = {information.nFileIndexHigh, information.nFileIndexLow,
                information.dwVolumeSerialNumber};
    return true;
}

using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                              FILE_INFORMATION_CLASS);

// Looked up at run time rather than imported, so that the program's imports stay as they are.
QueryInformationFile query_information_file() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found =
        ntdll == nullptr ? nullptr : GetProcAddress(ntdll, "NtQueryInformationFile");
    // Through void (*)(), the one function type that converts to any other without a warning.
    return reinterpret_cast<QueryInformationFile>(reinterpret_cast<void (*)()>(found));
}

bool identity_by_internal_information(HANDLE handle, FileIdentity& identity) {
    static const QueryInformationFile query = query_information_file();
    FILE_INTERNAL_INFORMATION information;
    IO_STATUS_BLOCK status;
    if (query == nullptr || !NT_SUCCESS(query(handle, &status, &information, sizeof information,
                                              FileInternalInformation)))
        return false;
    DWORD volume = 0;
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, &volume, nullptr, nullptr, nullptr, 0))
        volume = unknown_volume;
    identity = {0, static_cast<unsigned long long>(information.IndexNumber.QuadPart), volume};
    return true;
}

// The ways of asking, in turn. Under Wine, a handle made from a descriptor inherited from a
// Unix shell fails the handle information although it is a disk file, and every way gives the
// volume of the drive, not of the Unix file system under it, or none.
constexpr bool (*identity_ways[])(HANDLE, FileIdentity&) = {
    identity_by_file_id, identity_by_handle_information, identity_by_internal_information};

// A file has one moment of creation, however it is reached (Wine on Linux gives its last write
// for it, still one moment for one file); where either can't be asked, the moments tell
// nothing.
bool created_apart(HANDLE a, HANDLE b) {
    FILE_BASIC_INFO first, second;
    return GetFileInformationByHandleEx(a, FileBasicInfo, &first, sizeof first) &&
           GetFileInformationByHandleEx(b, FileBasicInfo, &second, sizeof second) &&
           first.CreationTime.QuadPart != second.CreationTime.QuadPart;
}

// Compared by the first way that answers for both, since the ways number a file differently.
// An index is unique on its volume only, and Wine gives every Unix file system under one drive
// the same volume, or none; so files of equal index are told apart by their volumes where both
// are known, and else, or also, by the moment each was created.
bool same_file(HANDLE a, HANDLE b) {
    for (const auto way : identity_ways) {
        FileIdentity first{}, second{};
        if (!way(a, first) || !way(b, second))
            continue;
        if (first.index_high != second.index_high || first.index_low != second.index_low)
            return false;
        if (first.volume != unknown_volume && second.volume != unknown_volume &&
            first.volume != second.volume)
            return false;
        return !created_apart(a, b);
    }
    return false;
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

// A file opened as the channel's own handle took the place of a closed channel, which stays
// closed. A character device (NUL, a console) holds nothing that writing could destroy, and is
// read as what it gives.
bool is_same_file(int handle, Channel channel) {
    const int channel_handle = handle_of(channel);
    return handle != channel_handle && GetFileType(os_handle(handle)) != FILE_TYPE_CHAR &&
           same_file(os_handle(handle), os_handle(channel_handle));
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    make_channels_binary();
    const int handle = handle_of(channel);
    if (channel == Channel::error && error_console != nullptr)
        return write_all(bytes, size, ENOSPC, error, write_console);
    return write_all(bytes, size, ENOSPC, error,
                     [handle](const unsigned char* from, std::size_t count, Error& e) {
                         const int n = _write(handle, from, piece_of(count));
                         if (n < 0)
                             e = reason_of_failure();
                         return static_cast<long>(n);
                     });
}

ScreenForm screen_form() {
    DWORD mode;
    if (!GetConsoleMode(os_handle(error_handle), &mode))
        return ScreenForm::shift_jis;
    error_console = os_handle(error_handle);
    return ScreenForm::utf8;
}

// Never open is told by the runtime before the close, by the handle it keeps for the
// descriptor: none, or its mark for a program started without one. After a close, a
// descriptor that was not open and a system handle that failed its close both read EBADF, and
// only the first lost nothing.
bool close_output(Error& error) {
    constexpr std::intptr_t no_handle = -1, started_without_one = -2;
    const std::intptr_t handle = _get_osfhandle(output_handle);
    if (handle == no_handle || handle == started_without_one)
        return true;
    if (_close(output_handle) == 0)
        return true;
    error = reason_of_failure();
    return false;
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
