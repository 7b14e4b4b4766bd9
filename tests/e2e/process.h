// Runs the built program as a child process in a directory of its own, as a user would.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

struct Outcome {
    int status; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Opens a file (created with mode 0600 when flags say so) that no child inherits unasked.
int open_or_throw(const std::filesystem::path& path, int flags);

// Runs program with arguments in directory, with keys as standard input; stdout goes to
// stdout_path when one is given (its contents are then not collected). A program named without
// a folder is looked up in PATH.
Outcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, const std::string& keys,
                    const std::optional<std::string>& stdout_path = std::nullopt);

// The standard streams of a child: descriptors of ours to hand it, or closed_stream.
inline constexpr int closed_stream = -1;
struct Streams {
    int in;
    int out;
    int err;
};

// Starts program as run_program does, but returns at once with the child's process id.
pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, Streams streams);

// How long a test waits for something that must come soon before it fails.
inline constexpr auto patience = std::chrono::seconds(10);

// Waits for a child to end: its exit status, or 128 + the number of the signal that ended it.
// Throws (failing the test) once patience is out, the child killed and reaped first.
int wait_program(pid_t child);

// Waits for a condition that must come soon; throws (failing the test) rather than hang.
void wait_until(const std::function<bool()>& condition, const std::string& what);

// A descriptor closed with the object, or earlier by reset().
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1);

  private:
    int fd_;
};

struct Pipe {
    Pipe();
    Fd read_end;
    Fd write_end;
};

void set_nonblocking(int fd);

// The scheduler's state letter of any process: S sleeping, T stopped, Z ended, R running, ...
char process_state(pid_t pid);

// How many reads a process has finished, whatever each gave (an interrupt included); -1 when
// the system doesn't count them.
long reads_made(pid_t pid);

// Whether a process sleeps in a read of its standard input.
bool reading_standard_input(pid_t pid);

// A child that is killed and reaped with the object unless it was waited for.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    int wait() { return wait_program(std::exchange(pid_, -1)); }

    char state() const { return process_state(pid_); }

    // Until the child sleeps in a system call; an end on the way is a failure.
    void wait_until_blocked() const;

    // What a user's Ctrl-Z and fg do to a blocked program, then a signal it ignores: the call
    // it sleeps in is interrupted and must go on as if nothing had happened.
    void stop_and_continue() const;

  private:
    pid_t pid_;
};

// Whether strace can trace here (a container may forbid it).
bool strace_runs();

// Whether the run is under CI (CI=true), which must run every test.
bool under_ci();

// Unless what the test needs is there, skips the test, saying what it lacks (gtest names the
// test), or under CI fails it. The shell's and JS's tests have their own: tests/lib/common.sh's
// require, lacking and bats_require; tests/web/require.js.
#define ZURVODAT_REQUIRE(present, lacking)                                                         \
    do {                                                                                           \
        if (!(present)) {                                                                          \
            if (e2e::under_ci())                                                                   \
                FAIL() << (lacking) << ", and under CI every test runs";                           \
            GTEST_SKIP() << (lacking);                                                             \
        }                                                                                          \
    } while (false)

#define ZURVODAT_REQUIRE_STRACE() ZURVODAT_REQUIRE(e2e::strace_runs(), "strace can't trace here")

// Everything until the writers close the pipe, which must come soon.
std::string contents_of(int fd);

} // namespace e2e
