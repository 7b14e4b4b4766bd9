// Services for MS-DOS 3.3 or later, over interrupt 21h, in the .COM image that the dos preset
// builds (see platform/dos/start.cpp for the start-up). Handles 0, 1 and 2 are the standard
// input, output and error that DOS and the shell's redirections set up; DOS translates nothing
// on a handle opened in binary, so the core's CR LF reach files and the console as they are.
//
// Every pointer is a 16-bit offset into the one segment (CS = DS = ES = SS), so DS:DX is the
// low half of a pointer. DOS itself is 16-bit code and leaves the upper halves of the 32-bit
// registers alone.
#include "platform/services.h"

#include "app/zurvodat.h"
#include "platform/dos/start.h"
#include "platform/read_all.h"
#include "platform/write_all.h"
#include "text/number_format.h"

#include <cstdint>

namespace {

constexpr int standard_input = 0;

// DOS error codes that get a text of their own (the rest share a generic one).
constexpr services::Error file_not_found = 0x02;
constexpr services::Error path_not_found = 0x03;
constexpr services::Error too_many_open_files = 0x04;
constexpr services::Error access_denied = 0x05;
constexpr services::Error invalid_handle = 0x06;
constexpr services::Error insufficient_memory = 0x08;
// The extended error for a full disk. Function 40h itself doesn't fail on one: it writes
// fewer bytes than asked, and then none, which write_all turns into this code.
constexpr services::Error disk_full = 0x27;

// Function 44h/00h: device information of a handle. A device has bit 7 set; the console's
// input device also has bit 0, and the null device (NUL) bit 2.
constexpr std::uint16_t is_device = 0x80;
constexpr std::uint16_t is_console_input = 0x01;
constexpr std::uint16_t is_null_device = 0x04;

// Read (3Fh) or write (40h) on a handle; returns the byte count that DOS reports, or -1 and
// the DOS error code.
long transfer(std::uint8_t function, int handle, const void* bytes, std::size_t size,
              services::Error& error) {
    std::uint16_t ax = static_cast<std::uint16_t>(function << 8);
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(static_cast<std::uint16_t>(handle)), "c"(static_cast<std::uint16_t>(size)),
                   "d"(bytes)
                 : "memory");
    if (failed) {
        error = ax;
        return -1;
    }
    return ax;
}

// Where the keys of the usage wait come from, asked of DOS at the first key.
enum class KeySource : unsigned char { unknown, console, null_device, stream };
KeySource key_source = KeySource::unknown;

// NUL answers a read with bytes for ever (DOSBox's with a zero byte each time), so a wait on
// it would never end: a null device has nothing to give, and is the end of input at once.
KeySource find_key_source() {
    std::uint16_t ax = 0x4400;
    std::uint16_t info;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=d"(info), "=@ccc"(failed)
                 : "b"(static_cast<std::uint16_t>(standard_input)));
    if (failed || (info & is_device) == 0)
        return KeySource::stream;
    if (info & is_console_input)
        return KeySource::console;
    return info & is_null_device ? KeySource::null_device : KeySource::stream;
}

// The generic text: the code in decimal, so that a user can look it up.
constexpr char generic_prefix[] = "DOS error ";
char generic_text[sizeof generic_prefix + 5] = "DOS error ";

} // namespace

namespace services {

int open_file(const char* name, Error& error) {
    // 3Dh, access code 40h: read-only, sharing "deny none", so the file is never locked
    // against its other users.
    std::uint16_t ax = 0x3D40;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(name) : "memory");
    if (failed) {
        error = ax;
        return -1;
    }
    return ax;
}

// DOS keeps no identity of a file that two handles could be compared by (the system file
// table behind them is undocumented), so a log redirected onto itself is not recognised here.
bool is_output(int, Channel) {
    return false;
}

long read_file(int handle, void* into, std::size_t size, Error& error) {
    return read_all(into, size, error, [handle](unsigned char* at, std::size_t count, Error& e) {
        return transfer(0x3F, handle, at, count, e);
    });
}

namespace {

// 3Eh: DOS writes a file's directory entry only here, so this is where a full or failing disk
// may show last.
bool close_handle(int handle, Error& error) {
    std::uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(static_cast<std::uint16_t>(handle))
                 : "memory");
    if (failed)
        error = ax;
    return !failed;
}

} // namespace

void close_file(int handle) {
    Error ignored = 0;
    close_handle(handle, ignored);
}

bool close_output(Error& error) {
    return close_handle(1, error) || error == invalid_handle;
}

// A write of 0 bytes would cut the file off at its position; write_all never asks for one.
bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    const int handle = channel == Channel::output ? 1 : 2;
    return write_all(bytes, size, disk_full, error,
                     [handle](const unsigned char* from, std::size_t count, Error& e) {
                         return transfer(0x40, handle, from, count, e);
                     });
}

// The Japanese DOS console is code page 932, the screen's own.
ScreenForm screen_form() {
    return ScreenForm::shift_jis;
}

int read_key() {
    if (key_source == KeySource::unknown)
        key_source = find_key_source();
    if (key_source == KeySource::null_device)
        return -1;
    if (key_source == KeySource::console) {
        // 08h: a key from the console without echo; Ctrl-C ends the program as usual.
        std::uint16_t ax = 0x0800;
        asm volatile("int $0x21" : "+a"(ax));
        return ax & 0xFF;
    }
    // Redirected: bytes from the file or device, so that its end ends the wait.
    unsigned char key;
    Error error = 0;
    return transfer(0x3F, standard_input, &key, 1, error) == 1 ? key : -1;
}

const char* error_text(Error error) {
    switch (error) {
    case file_not_found:
    case path_not_found:
        return "No such file or directory";
    case too_many_open_files:
        return "Too many open files";
    case access_denied:
        return "Permission denied";
    case invalid_handle:
        return "Bad file descriptor";
    case insufficient_memory:
        return "Not enough space";
    case disk_full:
        return "No space left on device";
    default:
        *text::format_decimal(generic_text + sizeof generic_prefix - 1,
                              static_cast<std::uint16_t>(error), 1, '0') = '\0';
        return generic_text;
    }
}

void exit_process(int status) {
    const auto ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
    asm volatile("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

} // namespace services

extern "C" void dos_main(int argc, const char* const argv[]) {
    zurvodat(argc, argv);
}
