// The usage wait on a real terminal (a pseudo-terminal) against the Linux build: keys are not
// echoed and Enter ends the wait; every signal that ends the process puts the terminal back
// first; a signal ignored by whoever started us stays ignored; and after a stop, however it
// ended, the wait goes on in key mode.
#include "e2e/cases.h"
#include "e2e/process.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using e2e::Fd;
using e2e::Pipe;
using e2e::process_state;
using e2e::wait_until;

namespace {

// Another build's program may stand in (ZURVODAT_PROGRAM), such as the static one on musl,
// whose C library keeps other signals for itself.
const std::string program =
    std::getenv("ZURVODAT_PROGRAM") != nullptr ? std::getenv("ZURVODAT_PROGRAM") : ZURVODAT_BINARY;

constexpr char prompt[] = "[Hit RET key to quit]";

// How the program is started on the terminal.
struct Launch {
    // As a job of a shell: a process group of its own, in the foreground, whose parent is in
    // another group of the session. Otherwise the program leads the session itself, so its group
    // is orphaned, as under script(1) or in a tmux pane: the kernel discards stops there.
    bool job_control = false;
    std::vector<int> ignored; // signals ignored before the program starts, as by trap ''
    int err = -1;             // standard error, when not the terminal
    bool background = false;  // as a job, started with &: the shell keeps the terminal
    std::optional<std::vector<std::string>> environment; // in place of ours
    bool controlling = true; // the terminal is the session's controlling terminal
};

void ignore(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigaction(signal_number, &action, nullptr);
}

// A test run started from a script in the background hands its children SIGINT and SIGQUIT
// ignored; a program typed at a terminal starts with every signal at its default.
void default_every_signal() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        sigaction(signal_number, &action, nullptr);
}

// The status a shell reports for a child: the exit code, or 128 + the number of the signal.
int shell_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The shell's terminal, which it takes back into its own foreground on SIGUSR1, without
// stopping its job: as a shell does when it puts a job in the background the moment it starts.
int shell_terminal = -1;

extern "C" void take_back_the_terminal(int) {
    tcsetpgrp(shell_terminal, getpgrp());
}

// SIGTTOU blocked, since the shell is no longer in the foreground then.
void take_back_on_request(int terminal) {
    shell_terminal = terminal;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    struct sigaction action {};
    action.sa_handler = take_back_the_terminal;
    sigaction(SIGUSR1, &action, nullptr);
}

// A signal as a row of a table: sent by its key on the terminal, or else by kill.
struct SignalRow {
    const char* name;
    int signal_number; // 0: SIGRTMIN, which is known at run time only
    const char* key;   // or null
};

// Test listings name a row instead of dumping its bytes.
void PrintTo(const SignalRow& row, std::ostream* os) {
    *os << row.name;
}

class OnTerminal : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The bytes as the program writes them, without the terminal's own line-end mapping.
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        before.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    }

    void TearDown() override {
        if (session > 0) {
            kill(-session, SIGKILL);
            if (job > 0)
                kill(job, SIGKILL);
            e2e::wait_program(session);
        }
        close(master);
        close(slave);
    }

    // Starts the program without arguments, so it shows the usage screen and waits for Enter.
    // The session's leader is our child: the program itself, or the shell that runs it as a job.
    void start(const Launch& launch = {}) {
        screen_shows_prompt = launch.err < 0;
        const Pipe report;
        session = fork();
        ASSERT_GE(session, 0);
        if (session == 0) {
            setsid();
            if (launch.controlling)
                ioctl(slave, TIOCSCTTY, 0);
            if (!launch.job_control)
                become_program(launch);
            const pid_t child = fork();
            if (child == 0) {
                setpgid(0, 0);
                // A process outside the foreground group may set it if it blocks SIGTTOU.
                sigset_t ttou;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                sigprocmask(SIG_BLOCK, &ttou, nullptr);
                if (!launch.background)
                    tcsetpgrp(slave, getpid());
                sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
                become_program(launch);
            }
            setpgid(child, child);
            take_back_on_request(slave);
            if (write(report.write_end.get(), &child, sizeof child) != sizeof child)
                _exit(126);
            int wait_status = 0;
            pid_t waited;
            while ((waited = waitpid(child, &wait_status, 0)) < 0 && errno == EINTR) {
            }
            if (waited != child)
                _exit(125);
            _exit(shell_status(wait_status));
        }
        job = session;
        if (launch.job_control) {
            ASSERT_EQ(read(report.read_end.get(), &job, sizeof job),
                      static_cast<ssize_t>(sizeof job));
        }
    }

    [[noreturn]] void become_program(const Launch& launch) const {
        dup2(slave, 0);
        dup2(launch.err >= 0 ? launch.err : slave, 2);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(master);
        // Signals that dump core must not leave core files behind.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        default_every_signal();
        for (const int signal_number : launch.ignored)
            ignore(signal_number);
        std::vector<char*> variables;
        if (launch.environment) {
            for (const std::string& variable : *launch.environment)
                variables.push_back(const_cast<char*>(variable.c_str()));
            variables.push_back(nullptr);
            environ = variables.data();
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    int exit_status() { return e2e::wait_program(std::exchange(session, -1)); }

    // Everything the terminal shows until it has shown `until` or patience runs out.
    std::string read_screen(const std::string& until,
                            std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
        std::string screen;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (screen.find(until) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            screen.append(chunk, static_cast<std::size_t>(n));
        }
        return screen;
    }

    bool in_key_mode() const {
        termios now{};
        return tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO) == 0;
    }

    // The program has shown its prompt and set the terminal for the wait.
    void wait_for_the_wait() const {
        if (screen_shows_prompt) {
            EXPECT_NE(read_screen(prompt).find(prompt), std::string::npos);
        }
        wait_until([this] { return in_key_mode(); }, "the terminal to leave echo mode");
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    static int number_of(const SignalRow& row) {
        return row.signal_number != 0 ? row.signal_number : SIGRTMIN;
    }

    void send(const SignalRow& row) const {
        if (row.key != nullptr)
            type(row.key);
        else
            ASSERT_EQ(kill(job, number_of(row)), 0);
    }

    void expect_terminal_as(const termios& expected) const {
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, expected.c_lflag);
        EXPECT_EQ(after.c_iflag, expected.c_iflag);
    }

    void expect_terminal_restored() const { expect_terminal_as(before); }

    // Sets the terminal as whoever has it meanwhile might: no echo, no line editing.
    termios change_terminal_behind_its_back() const {
        termios other = before;
        other.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        EXPECT_EQ(tcsetattr(slave, TCSANOW, &other), 0);
        return other;
    }

    void wait_for_state(char wanted, const char* what) const {
        wait_until([&] { return process_state(job) == wanted; }, what);
    }

    // What the terminal has shown and not yet been read from it, without waiting for more.
    std::string screen_so_far() const {
        std::string screen;
        char chunk[256];
        pollfd ready{master, POLLIN, 0};
        while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            screen.append(chunk, static_cast<std::size_t>(n));
        }
        return screen;
    }

    // Until the program has taken every key typed and sleeps in its next read of them: an echo
    // of its own would be on the screen by then, and the terminal's at the typing.
    void wait_for_the_keys_to_be_read(long reads_before) const {
        wait_until(
            [&] {
                int unread = -1;
                return ioctl(slave, FIONREAD, &unread) == 0 && unread == 0 &&
                       e2e::reads_made(job) > reads_before && process_state(job) == 'S' &&
                       e2e::reading_standard_input(job);
            },
            "the program to read the keys typed");
    }

    // Keys that must neither show nor end the wait; then Enter ends it as it should.
    void expect_keys_swallowed_until_enter(const std::string& keys, const char* otherwise) {
        const long reads_before = e2e::reads_made(job);
        type(keys);
        wait_for_the_keys_to_be_read(reads_before);
        EXPECT_EQ(screen_so_far(), "") << otherwise;
        type("\r");
        EXPECT_EQ(exit_status(), 1);
        EXPECT_EQ(read_screen("\r\n"), "\r\n");
        expect_terminal_restored();
    }

    int master = -1;
    int slave = -1;
    termios before{};
    pid_t session = -1; // our child, the session's leader
    pid_t job = -1;     // the program
    bool screen_shows_prompt = true;
};

TEST_F(OnTerminal, SwallowsKeysUntilEnterAndRestores) {
    start();
    wait_for_the_wait();
    expect_keys_swallowed_until_enter("abc\n", "keys were echoed or a line feed ended the wait");
}

// The continue handler puts the terminal back into key mode, which whoever had the terminal
// during an uncatchable stop may have undone, and, so that it can, has no SA_RESTART: a stop
// and continue interrupt the wait's read for real, and the wait must go on.
TEST_F(OnTerminal, WaitsOnAfterStopAndContinue) {
    start();
    wait_for_the_wait();
    ASSERT_EQ(kill(job, SIGSTOP), 0);
    wait_for_state('T', "the program to stop");
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(kill(job, SIGCONT), 0);
    wait_until([this] { return in_key_mode(); }, "key mode again after the continue");
    ASSERT_EQ(kill(job, SIGWINCH), 0);
    expect_keys_swallowed_until_enter("abc", "the wait ended, or keys were echoed");
}

// --- the screen's form ------------------------------------------------------------------------

// An environment that names a locale, and whether the screen shows in UTF-8 there.
struct LocaleRow {
    const char* name;
    std::vector<std::string> environment;
    bool utf8;
};

void PrintTo(const LocaleRow& row, std::ostream* os) {
    *os << row.name;
}

// Whether the locale exists here makes no difference: only its name counts.
const LocaleRow locales[] = {
    {"CUtf8", {"LANG=C.UTF-8"}, true},
    {"JapaneseUtf8", {"LANG=ja_JP.UTF-8"}, true},
    {"LowerCaseUtf8", {"LANG=en_US.utf8"}, true},
    {"CtypeOverLang", {"LC_CTYPE=ja_JP.UTF-8", "LANG=C"}, true},
    {"EmptyAllSkipped", {"LC_ALL=", "LANG=C.UTF-8"}, true},
    {"AllOverLang", {"LC_ALL=ja_JP.UTF-8", "LANG=C"}, true},
    {"AllCOverUtf8Lang", {"LC_ALL=C", "LANG=ja_JP.UTF-8"}, false},
    {"AllCOverUtf8Ctype", {"LC_ALL=C", "LC_CTYPE=ja_JP.UTF-8"}, false},
    {"ModifierAfterTheCodeset", {"LANG=sr_RS.UTF-8@latin"}, true},
    {"LangC", {"LANG=C"}, false},
    {"ShiftJisLocale", {"LANG=ja_JP.SJIS"}, false},
    {"NoLocale", {}, false},
};

class ScreenByLocale : public OnTerminal, public testing::WithParamInterface<LocaleRow> {};

TEST_P(ScreenByLocale, TheTerminalReceivesTheFormItsLocaleNames) {
    const LocaleRow& row = GetParam();
    Launch launch;
    launch.environment = row.environment;
    start(launch);
    std::string screen = read_screen(prompt);
    wait_until([this] { return in_key_mode(); }, "the terminal to leave echo mode");
    type("\r");
    screen += read_screen("\r\n");
    EXPECT_EQ(exit_status(), 1);
    EXPECT_EQ(screen, row.utf8 ? e2e::usage_screen_in_utf8() : e2e::usage_screen());
}

INSTANTIATE_TEST_SUITE_P(Locales, ScreenByLocale, testing::ValuesIn(locales),
                         [](const testing::TestParamInfo<LocaleRow>& info) {
                             return info.param.name;
                         });

// A file or a pipe gets the bytes as they are, whatever the locale says.
TEST_F(OnTerminal, ErrorIntoAPipeGetsShiftJisUnderAUtf8Locale) {
    Pipe err;
    Launch launch;
    launch.err = err.write_end.get();
    launch.environment = {"LANG=ja_JP.UTF-8"};
    start(launch);
    err.write_end.reset();
    wait_for_the_wait();
    type("\r");
    EXPECT_EQ(exit_status(), 1);
    EXPECT_EQ(e2e::contents_of(err.read_end.get()), e2e::usage_screen());
}

// setsid zurvodat on a terminal: standard input is a terminal, but not the session's, so there
// is no job control to respect, and the wait is in key mode as on any other.
TEST_F(OnTerminal, TakesKeysFromATerminalThatIsNotTheControllingOne) {
    Launch without_control;
    without_control.controlling = false;
    start(without_control);
    wait_for_the_wait();
    expect_keys_swallowed_until_enter("abc", "keys were echoed, or the wait ended");
}

// An Enter typed before the screen shows must not end a wait that the user has not seen yet.
// Without the mapping of CR to line feed, the early Enter waits in the queue as the very key
// that ends the wait.
TEST_F(OnTerminal, DropsKeysTypedBeforeTheScreen) {
    before.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    type("\r");
    // Its echo (as ^M) shows that the terminal has taken the key in; until then it might
    // arrive after the program has set the terminal for the wait.
    ASSERT_EQ(read_screen("^M"), "^M");
    start();
    wait_for_the_wait();
    expect_keys_swallowed_until_enter("abc", "an Enter typed before the screen ended the wait");
}

// Once the wait is over, nothing may set key mode again: continues sent without pause while
// Enter ends the wait, round after round, must each leave the terminal as it was.
TEST_F(OnTerminal, StaysRestoredUnderContinuesAsTheWaitEnds) {
    constexpr int rounds = 50;
    constexpr int flooders = 2;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        start();
        wait_for_the_wait();
        std::atomic<bool> flooding{true};
        std::array<std::thread, flooders> floods;
        for (std::thread& flood : floods)
            flood = std::thread([&] {
                while (flooding) {
                    kill(job, SIGCONT);
                    // A breath between continues, or every read would be interrupted before
                    // it could take the Enter.
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
            });
        type("\r");
        // Continues reach the ended program until it is reaped, never a process after it.
        wait_for_state('Z', "the program to end");
        flooding = false;
        for (std::thread& flood : floods)
            flood.join();
        EXPECT_EQ(exit_status(), 1) << "round " << round;
        expect_terminal_restored();
    }
}

// A job in the background leaves the terminal to the foreground: it stops at its first read,
// and when continued there (bg), it must not set key mode, nor put back the terminal as it
// found it over what the foreground has set since.
TEST_F(OnTerminal, InTheBackgroundLeavesTheTerminalAlone) {
    Launch in_background;
    in_background.job_control = true;
    in_background.background = true;
    start(in_background);
    wait_for_state('T', "the program to stop at its first read");
    expect_terminal_restored();
    const termios foreground = change_terminal_behind_its_back();
    const long reads = e2e::reads_made(job);
    ASSERT_GE(reads, 0) << "this system counts no reads";
    ASSERT_EQ(kill(job, SIGCONT), 0);
    // Its next read is the one that stops it again, once the continue has been handled.
    wait_until([&] { return e2e::reads_made(job) > reads && process_state(job) == 'T'; },
               "the program to read again and stop");
    expect_terminal_as(foreground);
}

// A job that loses the terminal while it waits must not put back, as it ends, the terminal it
// found over what the foreground has set since.
TEST_F(OnTerminal, EndingAfterTheTerminalWasTakenLeavesItToTheForeground) {
    Launch as_job;
    as_job.job_control = true;
    start(as_job);
    wait_for_the_wait();
    ASSERT_EQ(kill(session, SIGUSR1), 0);
    wait_until([this] { return tcgetpgrp(master) == session; }, "the shell to take the terminal");
    const termios foreground = change_terminal_behind_its_back();
    ASSERT_EQ(kill(job, SIGTERM), 0);
    EXPECT_EQ(exit_status(), 128 + SIGTERM);
    expect_terminal_as(foreground);
}

// --- signals that end the process -----------------------------------------------------------

// Every kind of default end: terminate and dump core, from a key and from kill.
const SignalRow endings[] = {
    {"CtrlC", SIGINT, "\x03"},      {"CtrlBackslash", SIGQUIT, "\x1c"},
    {"Hup", SIGHUP, nullptr},       {"Term", SIGTERM, nullptr},
    {"Pipe", SIGPIPE, nullptr},     {"Usr1", SIGUSR1, nullptr},
    {"Usr2", SIGUSR2, nullptr},     {"Alrm", SIGALRM, nullptr},
    {"Vtalrm", SIGVTALRM, nullptr}, {"Prof", SIGPROF, nullptr},
    {"Xcpu", SIGXCPU, nullptr},     {"Xfsz", SIGXFSZ, nullptr},
    {"Abrt", SIGABRT, nullptr},     {"Segv", SIGSEGV, nullptr},
    {"Sys", SIGSYS, nullptr},       {"Io", SIGIO, nullptr},
    {"Pwr", SIGPWR, nullptr},       {"Rtmin", 0, nullptr}, // SIGRTMIN is known at run time only
};

class EndingSignal : public OnTerminal, public testing::WithParamInterface<SignalRow> {};

TEST_P(EndingSignal, RestoresTheTerminalThenEndsAsTheSignalWould) {
    start();
    wait_for_the_wait();
    send(GetParam());
    EXPECT_EQ(exit_status(), 128 + number_of(GetParam()));
    expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<SignalRow>& info) {
                             return info.param.name;
                         });

// The numbers from the first real-time signal up to the C library's SIGRTMIN are the library's
// own (32 and 33 under glibc, 34 too under musl): no handler may be set for them, yet they end
// the process. Held back through the wait or caught, each must end it with the terminal put
// back, the Enter typed after it notwithstanding.
class ReservedSignal : public OnTerminal, public testing::WithParamInterface<int> {};

TEST_P(ReservedSignal, EndsWithTheTerminalRestored) {
    const int signal_number = GetParam();
    start();
    wait_for_the_wait();
    ASSERT_EQ(kill(job, signal_number), 0);
    type("\r");
    EXPECT_EQ(exit_status(), 128 + signal_number);
    expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Signals, ReservedSignal, testing::Range(32, 35),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Signal" + std::to_string(info.param);
                         });

// The real case behind SIGPIPE: `zurvodat 2>&1 | head -c 20`, then Enter; the line end after
// the wait meets the closed pipe.
TEST_F(OnTerminal, RestoresTheTerminalWhenTheLastLineEndMeetsAClosedPipe) {
    Pipe err;
    start({false, {}, err.write_end.get(), false, std::nullopt});
    err.write_end.reset();
    wait_until(
        [&] {
            char chunk[256];
            pollfd ready{err.read_end.get(), POLLIN, 0};
            return poll(&ready, 1, 10) > 0 && read(err.read_end.get(), chunk, sizeof chunk) > 0;
        },
        "the usage screen");
    err.read_end.reset();
    wait_for_the_wait();
    type("\r");
    EXPECT_EQ(exit_status(), 128 + SIGPIPE);
    expect_terminal_restored();
}

// trap '' HUP INT: what our parent ignores, we ignore too, Ctrl-C included.
TEST_F(OnTerminal, KeepsIgnoredSignalsIgnored) {
    start({false, {SIGHUP, SIGINT, SIGUSR1}, -1, false, std::nullopt});
    wait_for_the_wait();
    for (const int signal_number : {SIGHUP, SIGINT, SIGUSR1})
        ASSERT_EQ(kill(job, signal_number), 0);
    type("\x03");
    expect_keys_swallowed_until_enter("abc", "an ignored signal ended the wait, or keys echoed");
}

// --- stops ------------------------------------------------------------------------------------

const SignalRow stops[] = {
    {"CtrlZ", SIGTSTP, "\x1a"}, {"Ttin", SIGTTIN, nullptr}, {"Ttou", SIGTTOU, nullptr}};

class StopSignal : public OnTerminal,
                   public testing::WithParamInterface<std::tuple<SignalRow, bool>> {};

// As a job, the program stops with the terminal put back, and takes up the wait in key mode
// once continued. With no job control the kernel discards the stop, and the wait goes on in
// key mode at once.
TEST_P(StopSignal, LeavesTheTerminalSoundAndTheWaitInKeyMode) {
    const auto& [stop, job_control] = GetParam();
    start({job_control, {}, -1, false, std::nullopt});
    wait_for_the_wait();
    const long reads = e2e::reads_made(job);
    ASSERT_GE(reads, 0) << "this system counts no reads";
    send(stop);
    if (!job_control) {
        // The stop interrupts the read; once it has been handled (and discarded), the wait
        // sleeps in a new one.
        wait_until([&] { return e2e::reads_made(job) > reads && e2e::reading_standard_input(job); },
                   "the wait to read again after the discarded stop");
    } else {
        wait_until([&] { return process_state(job) == 'T'; }, "the program to stop");
        expect_terminal_restored();
        ASSERT_EQ(kill(job, SIGCONT), 0);
    }
    wait_until([this] { return in_key_mode(); }, "key mode again");
    expect_keys_swallowed_until_enter("abc", "keys were echoed, or the wait ended");
}

INSTANTIATE_TEST_SUITE_P(Stops, StopSignal,
                         testing::Combine(testing::ValuesIn(stops), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<SignalRow, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "AsAJob" : "WithoutJobControl");
                         });

} // namespace
