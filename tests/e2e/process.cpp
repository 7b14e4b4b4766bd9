/*
 * Runs a program under test with its streams tied to files or pipes, and watches it from outside.
 * A whole run goes through run_program, which writes the keys to a file, has start_program fork
 * and execute, has wait_program collect the status and then reads the captured files back. Tests
 * that must act while the program runs start it themselves, hold it in a Child and poll its state
 * under /proc. The waiting loops share one limit, patience, and throw when it runs out, so a hang
 * becomes a failed test.
 */
#include "e2e/process.h"

#include "fixture/files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zurvodat-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the buffer must be writable and holds the real
    // name only after the call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (!fixture::write_bytes(path, bytes))
        throw std::runtime_error("cannot write " + path.string());
}

int open_or_throw(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    return fd;
}

Outcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path& directory, const std::string& keys,
                    const std::optional<std::string>& stdout_path) {
    // Kept apart from directory so that the captured streams never appear among the files the
    // program sees or a test lists. Files rather than pipes let the child write any amount while
    // nobody reads.
    const TempDir capture;
    const fs::path in = capture.path() / "stdin";
    const fs::path out = stdout_path ? fs::path(*stdout_path) : capture.path() / "stdout";
    const fs::path err = capture.path() / "stderr";
    write_file(in, std::vector<std::uint8_t>(keys.begin(), keys.end()));
    const Streams streams{open_or_throw(in, O_RDONLY),
                          open_or_throw(out, O_WRONLY | O_CREAT | O_TRUNC),
                          open_or_throw(err, O_WRONLY | O_CREAT | O_TRUNC)};
    const pid_t child = start_program(program, arguments, directory, streams);
    for (const int fd : {streams.in, streams.out, streams.err})
        close(fd);
    const int status = wait_program(child);
    return {status, stdout_path ? std::string() : fixture::read_bytes(out),
            fixture::read_bytes(err)};
}

pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path& directory, Streams streams) {
    // The pointers borrow from program and arguments, which outlive the exec; execvp doesn't write
    // through them, so casting const away does no harm. The list must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // The child leaves by _exit, never by a throw or a return, or it would carry on as a second
    // copy of the test run. A failed setup or exec shows up as status 127.
    if (child == 0) {
        const int given[] = {streams.in, streams.out, streams.err};
        for (int target = 0; target < 3; ++target) {
            if (given[target] == closed_stream)
                close(target);
            else if (dup2(given[target], target) < 0)
                _exit(127);
        }
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// A child that outlasts patience is killed, so that a hang fails its own test and no other.
int wait_program(pid_t child) {
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // WNOHANG makes waitpid return 0 at once while the child still runs, which leaves the loop
        // free to check the deadline.
        const pid_t ended = waitpid(child, &wait_status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            throw std::runtime_error("gave up waiting: the program did not end, and was killed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

void wait_until(const std::function<bool()>& condition, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("gave up waiting: " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Fd::reset(int fd) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

Pipe::Pipe() {
    int fds[2];
    // Without close-on-exec a started child would inherit the write end too, and a reader here
    // would not see the end of the output until that child ended.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A destructor must not throw, so the reaping here asks nothing of wait_program.
Child::~Child() {
    // wait() leaves -1 here, and kill(-1, SIGKILL) would go to every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses and may itself hold spaces or parentheses, so the last one
    // marks its end. In "7 (cat) S 1" it is at index 6 and the state at 8. A process already gone
    // gives an empty line and so '?'.
    const std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

long reads_made(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string field; io >> field;) {
        long value = -1;
        io >> value;
        if (field == "syscr:")
            return value;
    }
    return -1;
}

bool reading_standard_input(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, first_argument;
    call >> number >> first_argument;
    // The file starts with the call's number and its arguments in hexadecimal, so descriptor 0
    // reads as 0x0. A process that is running shows a word instead of a number and doesn't match.
    return number == std::to_string(SYS_read) && first_argument == "0x0";
}

void Child::wait_until_blocked() const {
    wait_until(
        [this] {
            // Read once, so that both tests judge the same moment.
            const char now = state();
            if (now == 'Z')
                throw std::runtime_error("the program ended while it should wait");
            return now == 'S';
        },
        "the program to block");
}

void Child::stop_and_continue() const {
    kill(pid_, SIGSTOP);
    // SIGCONT discards a stop still pending, so the stop must have taken effect before it is sent.
    wait_until([this] { return state() == 'T'; }, "the program to stop");
    kill(pid_, SIGCONT);
    wait_until([this] { return state() != 'T'; }, "the program to continue");
    kill(pid_, SIGWINCH);
}

bool under_ci() {
    const char* const ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

bool strace_runs() {
    const TempDir somewhere;
    // The status is 0 only if strace was found, could trace and saw the traced command succeed;
    // 127 means it could not be executed.
    return run_program("strace", {"-o", "/dev/null", "true"}, somewhere.path(), "").status == 0;
}

std::string contents_of(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Short waits of 10 ms let the deadline be checked while nothing arrives. A pipe whose
        // writers have all closed also wakes poll, and read then returns 0; a write end still open
        // in this process would prevent that.
        if (poll(&ready, 1, 10) <= 0) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("gave up waiting for the end of the output");
            continue;
        }
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            return text;
        if (n > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("read failed");
    }
}

} // namespace e2e
