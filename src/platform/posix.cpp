// Services for Linux and other POSIX systems, straight on the system calls.
#include "platform/services.h"

#include "base/ascii.h"
#include "platform/read_all.h"
#include "platform/write_all.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal as it was before the key wait changed it, and whether it may have changed since.
termios saved_terminal;
volatile std::sig_atomic_t terminal_changed = 0;

// The signals whose default action ends the process or stops it, as far as this system has
// them; SIGKILL and SIGSTOP can't be caught. Whichever arrives during the key wait finds the
// terminal put back before it takes effect.
constexpr int fixed_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGSYS,  SIGTSTP, SIGTTIN, SIGTTOU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Our handlers run one at a time: each blocks every signal that has one.
sigset_t handled_signals;

// In the background the terminal belongs to the foreground job (a shell, most often), so only
// the foreground changes it: a job continued in the background is stopped by its first read
// (SIGTTIN) and sets key mode again once it is brought back. A terminal that is not ours to
// control (tcgetpgrp fails) has no job control to respect.
bool owns_terminal() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

// TCSANOW: we change no output setting, so nothing written need drain first, and a restore
// inside a signal handler must not wait on output that Ctrl-S has stopped.
void restore_terminal() {
    if (terminal_changed && owns_terminal())
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
}

// No echo, no line editing, and Enter arriving as the carriage return it is. Marked as changed
// first, so that a signal between the two still puts the terminal back.
void enter_key_mode(int when) {
    if (!owns_terminal())
        return;
    termios raw = saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_changed = 1;
    while (tcsetattr(STDIN_FILENO, when, &raw) != 0 && errno == EINTR) {
    }
}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals;
    sigaction(signal_number, &action, nullptr);
}

// Puts the terminal back, then lets the signal do what it does by default, here and now: end
// the process, or stop it. Still here afterwards, the signal was a stop that is over (we were
// continued, or the kernel discarded the stop because our process group is orphaned, as under
// script(1)); the wait goes on, in key mode again.
extern "C" void on_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal();
    set_handler(signal_number, SIG_DFL);
    std::raise(signal_number);
    // cppcheck-suppress unreachableCode ; raise() returns: the signal is blocked until then
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    set_handler(signal_number, on_signal);
    enter_key_mode(TCSANOW);
    errno = saved_errno;
}

// A stop we could not catch (SIGSTOP) left the terminal to whoever had it meanwhile.
extern "C" void on_continue(int) {
    const int saved_errno = errno;
    enter_key_mode(TCSANOW);
    errno = saved_errno;
}

template <typename Each> void for_each_signal(Each each) {
    for (const int signal_number : fixed_signals)
        each(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        each(signal_number);
    each(SIGCONT);
}

// The C library keeps the real-time numbers below its SIGRTMIN for its threads and refuses
// handlers for them, yet their default ends the process. So the system call itself holds them
// blocked through the wait, where the library can't refuse; once the terminal is back they are
// let go, and one that came meanwhile ends the process then, as it would have.
constexpr int first_kernel_realtime_signal = 32;

// The kernel's signal set, one bit a signal, as its system calls take it.
using KernelSignalSet = std::uint64_t;

void change_reserved_signals(int how) {
    KernelSignalSet reserved = 0;
    for (int signal_number = first_kernel_realtime_signal; signal_number < SIGRTMIN;
         ++signal_number)
        reserved |= KernelSignalSet{1} << (signal_number - 1);
    syscall(SYS_rt_sigprocmask, how, &reserved, nullptr, sizeof reserved);
}

bool is_ignored(int signal_number) {
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A signal that whoever started us left ignored stays ignored (trap '' HUP, nohup).
void install_handlers() {
    sigemptyset(&handled_signals);
    for_each_signal([](int signal_number) {
        if (!is_ignored(signal_number))
            sigaddset(&handled_signals, signal_number);
    });
    for_each_signal([](int signal_number) {
        if (sigismember(&handled_signals, signal_number) == 1)
            set_handler(signal_number, signal_number == SIGCONT ? on_continue : on_signal);
    });
    // Last: musl lets go of its own numbers when the first handler is set.
    change_reserved_signals(SIG_BLOCK);
}

bool key_mode_started = false;

// The standard streams are shared with whoever started us, and any holder may have made them
// non-blocking; "not now" is then no failure and no end of input, so wait as a blocking
// stream would have. Returns whether the call should be tried again (once the handle is ready).
bool ready_to_try_again(int handle, short event) {
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    pollfd ready{handle, event, 0};
    poll(&ready, 1, -1);
    return true;
}

// The handlers go in before the terminal changes, so that no signal finds it changed without
// one. Keys typed before the screen showed are dropped (TCSAFLUSH): an early Enter must not end
// a wait that the user has not yet seen.
void start_key_mode() {
    key_mode_started = true;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
        install_handlers();
        enter_key_mode(TCSAFLUSH);
    }
}

} // namespace

namespace services {

namespace {

int handle_of(Channel channel) {
    return channel == Channel::output ? STDOUT_FILENO : STDERR_FILENO;
}

// A FIFO would keep a plain open waiting for a writer that may never come; opened without
// waiting, it has no writer and reads as empty. The reads themselves block again, so that a
// writer that is there is waited on between its pieces.
int open_read_only(const char* name) {
    int handle;
    do
        handle = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle >= 0)
        fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

// An entry that is there but can't be opened (a dangling link, no permission) is the one meant,
// and its own error is the one to tell.
bool no_entry_named(const char* name) {
    struct stat entry {};
    return lstat(name, &entry) != 0 && errno == ENOENT;
}

bool equal_in_any_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (base::ascii_lower(*a) != base::ascii_lower(*b))
            return false;
    return *a == *b;
}

enum class Matches : unsigned char { none, one, several };

// A log copied from a DOS or Windows disk often arrives as ZURVO.DAT, and on those systems a
// name matches in any letter case; so does it here, in the current directory, when the name
// itself is absent. Several such entries are refused rather than one picked at random. With
// one, its name is in found.
Matches entries_in_any_case(const char* name, char* found, std::size_t size) {
    const std::size_t length = std::strlen(name);
    if (length >= size)
        return Matches::none;
    DIR* const directory = opendir(".");
    if (directory == nullptr)
        return Matches::none;
    int matches = 0;
    while (const dirent* const entry = readdir(directory))
        if (equal_in_any_case(entry->d_name, name) && matches++ == 0)
            std::memcpy(found, entry->d_name, length + 1); // a match is as long as name
    closedir(directory);
    return matches == 0 ? Matches::none : matches == 1 ? Matches::one : Matches::several;
}

OpenResult opened_or_failed(int handle) {
    if (handle < 0)
        return {OpenOutcome::failed, -1, errno};
    return {OpenOutcome::opened, handle, 0};
}

} // namespace

OpenResult open_file(const char* name) {
    const OpenResult exact = opened_or_failed(open_read_only(name));
    if (exact.outcome == OpenOutcome::opened || exact.error != ENOENT || !no_entry_named(name))
        return exact;
    char found[NAME_MAX + 1];
    switch (entries_in_any_case(name, found, sizeof found)) {
    case Matches::none:
        return {OpenOutcome::failed, -1, ENOENT};
    case Matches::several:
        return {OpenOutcome::in_several_letter_cases, -1, 0};
    case Matches::one:
        break;
    }
    return opened_or_failed(open_read_only(found));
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

// A file opened as the channel's own descriptor took the place of a closed channel, which stays
// closed. A character device (/dev/null, a terminal) holds nothing that writing could destroy,
// and is read as what it gives; a disk or a FIFO is still guarded, whose reads would meet our
// own rows or wait on them.
bool is_same_file(int handle, Channel channel) {
    const int channel_handle = handle_of(channel);
    struct stat file {
    }, written{};
    return handle != channel_handle && fstat(handle, &file) == 0 && !S_ISCHR(file.st_mode) &&
           fstat(channel_handle, &written) == 0 && file.st_dev == written.st_dev &&
           file.st_ino == written.st_ino;
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    const int handle = handle_of(channel);
    return write_all(bytes, size, ENOSPC, error,
                     [handle](const unsigned char* from, std::size_t count, Error& e) {
                         for (;;) {
                             const ssize_t n = write(handle, from, count);
                             if (n >= 0)
                                 return static_cast<long>(n);
                             if (errno != EINTR && !ready_to_try_again(handle, POLLOUT)) {
                                 e = errno;
                                 return -1L;
                             }
                         }
                     });
}

namespace {

// The locale that the C library would take for characters, as the environment names it.
constexpr const char* locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

const char* locale_for_characters() {
    for (const char* name : locale_variables) {
        const char* const value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "";
}

// The codeset is what stands between the dot and an @modifier, as in ja_JP.UTF-8 or en_US.utf8.
bool codeset_is(const char* locale, const char* lower_case_name) {
    const char* codeset = std::strchr(locale, '.');
    if (codeset == nullptr)
        return false;
    for (++codeset; *lower_case_name != '\0'; ++codeset, ++lower_case_name)
        if (base::ascii_lower(*codeset) != *lower_case_name)
            return false;
    return *codeset == '\0' || *codeset == '@';
}

} // namespace

// From the environment, not setlocale: that would read the locale's files, take a locale that
// isn't installed for one without UTF-8, and put the system's error texts into the user's
// language, which the messages must not be. Only a terminal shows text; files and pipes get the
// screen's bytes as they are.
ScreenForm screen_form() {
    const char* const locale = locale_for_characters();
    const bool utf8 = codeset_is(locale, "utf-8") || codeset_is(locale, "utf8");
    return utf8 && isatty(STDERR_FILENO) ? ScreenForm::utf8 : ScreenForm::shift_jis;
}

// Linux frees the descriptor even when close reports an interrupt, so EINTR lost nothing.
bool close_output(Error& error) {
    if (close(STDOUT_FILENO) == 0 || errno == EBADF || errno == EINTR)
        return true;
    error = errno;
    return false;
}

int read_key() {
    if (!key_mode_started)
        start_key_mode();
    unsigned char key;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &key, 1);
        if (n == 1)
            return key;
        if (n == 0 || (errno != EINTR && !ready_to_try_again(STDIN_FILENO, POLLIN)))
            return -1;
    }
}

const char* error_text(Error error) {
    return std::strerror(error);
}

// Once the wait is over nothing may set key mode again, a late SIGCONT included: its handler
// stays blocked from here to the end.
void exit_process(int status) {
    sigprocmask(SIG_BLOCK, &handled_signals, nullptr);
    restore_terminal();
    if (key_mode_started)
        change_reserved_signals(SIG_UNBLOCK);
    _exit(status);
}

} // namespace services
