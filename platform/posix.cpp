// Services for Linux and other POSIX systems, straight on the system calls.
#include "platform/services.h"

#include "platform/read_all.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal as it was before the key wait changed it, and whether it needs putting back.
termios saved_terminal;
volatile std::sig_atomic_t terminal_changed = 0;

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void restore_terminal() {
    if (terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_terminal);
        terminal_changed = 0;
    }
}

void enter_key_mode();

// A signal that ends the process, or stops it, must not leave the terminal without echo: put
// it back, then let the signal do what it would have done.
extern "C" void on_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered once this handler returns
    // cppcheck-suppress unreachableCode ; raise() does return: the signal is blocked until then
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    const int saved_errno = errno;
    enter_key_mode();
    errno = saved_errno;
}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// No echo, no line editing, and Enter arriving as the carriage return it is.
void enter_key_mode() {
    termios raw = saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    for (const int signal_number : ending_signals)
        set_handler(signal_number, on_signal);
    set_handler(SIGTSTP, on_signal);
    set_handler(SIGCONT, on_continue);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0)
        terminal_changed = 1;
}

bool key_mode_started = false;

// The standard streams are shared with whoever started us, and any holder may have made them
// non-blocking; "not now" is then no failure and no end of input, so wait as a blocking
// stream would have. Returns whether the call should be tried again.
bool waited_for(int handle, short event) {
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    pollfd ready{handle, event, 0};
    poll(&ready, 1, -1);
    return true;
}

void start_key_mode() {
    key_mode_started = true;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0)
        enter_key_mode();
}

} // namespace

namespace services {

namespace {

int open_read_only(const char* name) {
    int handle;
    do
        handle = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    return handle;
}

// Our own error number, beside the system's (which are all positive).
constexpr Error several_letter_cases = -1;

bool equal_in_any_case(const char* a, const char* b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

// A log copied from a DOS or Windows disk often arrives as ZURVO.DAT, and on those systems a
// name matches in any letter case; so does it here, in the current directory, when the name
// itself is absent. Several such entries are refused rather than one picked at random. Gives 0
// and the entry's name in found, or the error to report.
Error entry_in_any_case(const char* name, char* found, std::size_t size) {
    const std::size_t length = std::strlen(name);
    if (length >= size)
        return ENOENT;
    DIR* const directory = opendir(".");
    if (directory == nullptr)
        return ENOENT;
    int matches = 0;
    while (const dirent* const entry = readdir(directory))
        if (equal_in_any_case(entry->d_name, name) && matches++ == 0)
            std::memcpy(found, entry->d_name, length + 1); // a match is as long as name
    closedir(directory);
    return matches == 0 ? ENOENT : matches == 1 ? 0 : several_letter_cases;
}

} // namespace

int open_file(const char* name, Error& error) {
    int handle = open_read_only(name);
    if (handle < 0 && errno == ENOENT) {
        char found[NAME_MAX + 1];
        const Error lookup = entry_in_any_case(name, found, sizeof found);
        if (lookup != 0) {
            error = lookup;
            return -1;
        }
        handle = open_read_only(found);
    }
    if (handle < 0)
        error = errno;
    return handle;
}

long read_file(int handle, void* into, std::size_t size, Error& error) {
    return read_all(into, size, error, [handle](unsigned char* at, std::size_t count, Error& e) {
        ssize_t n;
        do
            n = read(handle, at, count);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            e = errno;
        return static_cast<long>(n);
    });
}

void close_file(int handle) {
    close(handle);
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    const int handle = channel == Channel::output ? STDOUT_FILENO : STDERR_FILENO;
    const auto* const data = static_cast<const unsigned char*>(bytes);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = write(handle, data + sent, size - sent);
        if (n < 0) {
            if (errno == EINTR || waited_for(handle, POLLOUT))
                continue;
            error = errno;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

int read_key() {
    if (!key_mode_started)
        start_key_mode();
    unsigned char key;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &key, 1);
        if (n == 1)
            return key;
        if (n == 0 || (errno != EINTR && !waited_for(STDIN_FILENO, POLLIN)))
            return -1;
    }
}

const char* error_text(Error error) {
    if (error == several_letter_cases)
        return "found in several letter cases";
    return std::strerror(error);
}

void exit_process(int status) {
    restore_terminal();
    _exit(status);
}

} // namespace services
