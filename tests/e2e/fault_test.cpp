// The POSIX services under real faults, against the built program: a log that trickles in
// through a FIFO, job-control signals in the middle of reads and writes, a slow stdout and a
// closed or non-blocking stdin, a log that must come out of a run untouched, and a huge sparse
// log of which only the first 4096 bytes may be read. A failing stdout is in stdout_test.cpp.
#include "e2e/cases.h"
#include "e2e/process.h"
#include "fixture/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using e2e::Child;
using e2e::contents_of;
using e2e::Fd;
using e2e::Pipe;
using e2e::set_nonblocking;
using e2e::wait_until;

namespace {

const std::string program = ZURVODAT_BINARY;

// Parameters that are names of end-to-end cases name the tests too.
std::string case_name(const testing::TestParamInfo<const char*>& info) {
    return info.param;
}

// The files of a run: its directory, and the files it takes stdin from and writes stderr into.
struct RunFiles {
    e2e::TempDir directory;
    e2e::TempDir capture;
    Fd no_input{e2e::open_or_throw("/dev/null", O_RDONLY)};
    Fd err{e2e::open_or_throw(capture.path() / "stderr", O_WRONLY | O_CREAT | O_TRUNC)};

    explicit RunFiles(const std::optional<std::vector<std::uint8_t>>& file = std::nullopt) {
        if (file)
            e2e::write_file(directory.path() / "zurvo.dat", *file);
    }
    std::string err_text() const { return fixture::read_bytes(capture.path() / "stderr"); }
};

// --- zurvo.dat as a FIFO: the log arrives in small pieces with pauses -----------------------

constexpr std::size_t piece_size = 97; // no piece boundary falls on a block boundary

// A writer of the FIFO that is there before any reader, as a program writing into it would be
// once started first: opened for reading too, which never waits, and that end closed again.
int writer_of(const fs::path& fifo) {
    const Fd both(e2e::open_or_throw(fifo, O_RDWR));
    return e2e::open_or_throw(fifo, O_WRONLY);
}

// Whether a process has this file open for reading. Between fork and exec the child still
// holds the test's own descriptors, the FIFO's writer among them, so only a reader counts.
bool reads_from(pid_t pid, const fs::path& file) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator(process + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error) != file)
            continue;
        std::ifstream info(process + "/fdinfo/" + fd.path().filename().string());
        for (std::string field; info >> field;) {
            unsigned flags = 0;
            if (field == "flags:" && info >> std::oct >> flags)
                return (flags & O_ACCMODE) == O_RDONLY;
        }
    }
    return false;
}

// Bytes written into a pipe or FIFO and not yet read from it.
int unread_in(int fd) {
    int bytes = 0;
    return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Until the program has read all that was written into the FIFO and sleeps, in its next read,
// or has closed the FIFO: the next piece then comes to a read of its own.
void wait_for_the_reads(const Child& child, const fs::path& fifo, int fd) {
    wait_until(
        [&] {
            return !reads_from(child.pid(), fifo) || (unread_in(fd) == 0 && child.state() == 'S');
        },
        "the program to read the FIFO's last piece");
}

// Writes the file into the FIFO once the program has opened it, one piece at a time, calling
// between() before each; stops quietly once the program has closed its end.
void feed_fifo(pid_t reader, const fs::path& fifo, int fd, const std::vector<std::uint8_t>& file,
               const std::function<void()>& between) {
    wait_until([&] { return reads_from(reader, fifo); }, "the program to open the FIFO");
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    for (std::size_t at = 0; at < file.size(); at += piece_size) {
        between();
        const std::size_t size = std::min(piece_size, file.size() - at);
        if (write(fd, file.data() + at, size) != static_cast<ssize_t>(size))
            break; // the program read what it wanted and closed: the rest goes nowhere
    }
    sigaction(SIGPIPE, &before, nullptr);
}

class FromFifo : public testing::TestWithParam<const char*> {};

e2e::Outcome convert_from_fifo(const e2e::Case& c, bool with_signals) {
    RunFiles files;
    Pipe out;
    const fs::path fifo = files.directory.path() / "zurvo.dat";
    if (mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    Fd writer(writer_of(fifo));
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), out.write_end.get(), files.err.get()}));
    feed_fifo(child.pid(), fifo, writer.get(), *c.file, [&] {
        wait_for_the_reads(child, fifo, writer.get());
        if (with_signals && child.state() == 'S')
            child.stop_and_continue();
    });
    writer.reset();
    out.write_end.reset();
    std::string rows = contents_of(out.read_end.get());
    const int status = child.wait();
    return {status, std::move(rows), files.err_text()};
}

TEST_P(FromFifo, ConvertsAsFromAFile) {
    const e2e::Case c = e2e::case_named(GetParam());
    const e2e::Outcome outcome = convert_from_fifo(c, false);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, FromFifo,
                         testing::Values("convert_full_ring", "convert_dash_c",
                                         "convert_ignores_bytes_after_4095", "short_pages",
                                         "foreign_file"),
                         case_name);

// A FIFO nobody writes into has nothing to give: it is read as empty, not waited on for ever.
TEST(FifoWithoutWriter, IsTooShort) {
    RunFiles files;
    const fs::path fifo = files.directory.path() / "zurvo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), files.no_input.get(), files.err.get()}));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), "zurvo.dat: too short");
}

// No handler is installed while the log is read, so the kernel restarts each interrupted read.
TEST(Signals, DuringTheReadsChangeNothing) {
    const e2e::Case c = e2e::case_named("convert_full_ring");
    const e2e::Outcome outcome = convert_from_fifo(c, true);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

// --- standard output: slow and non-blocking -------------------------------------------------

constexpr int small_pipe = 4096; // one output block fills it, so the next write has to wait

// stdout is a pipe that holds one block and is read only once the program has blocked on it;
// a job-control stop and continue hit the blocked write. A non-blocking pipe (its flags are
// shared with whoever else holds it) must be waited on, not taken for a failing one.
class SlowStdout : public testing::TestWithParam<bool> {};

TEST_P(SlowStdout, GetsEveryRow) {
    const bool nonblocking = GetParam();
    const e2e::Case c = e2e::case_named("convert_full_ring");
    RunFiles files(c.file);
    Pipe out;
    ASSERT_EQ(fcntl(out.write_end.get(), F_SETPIPE_SZ, small_pipe), small_pipe);
    if (nonblocking)
        set_nonblocking(out.write_end.get());
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), out.write_end.get(), files.err.get()}));
    out.write_end.reset();
    child.wait_until_blocked();
    if (!nonblocking)
        child.stop_and_continue();
    const std::string rows = contents_of(out.read_end.get());
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(files.err_text(), "");
    EXPECT_EQ(rows, c.out);
}

INSTANTIATE_TEST_SUITE_P(Pipes, SlowStdout, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Nonblocking" : "StoppedAndContinued";
                         });

// --- standard input during the usage wait -------------------------------------------------

enum class InputEnd { closed_from_the_start, closed_while_waiting };

const char* name_of(InputEnd end) {
    return end == InputEnd::closed_from_the_start ? "ClosedFromTheStart" : "ClosedWhileWaiting";
}

void PrintTo(InputEnd end, std::ostream* os) {
    *os << name_of(end);
}

class UsageWait : public testing::TestWithParam<InputEnd> {};

TEST_P(UsageWait, EndsWhenStdinCloses) {
    RunFiles files;
    Pipe in;
    const bool closed_at_once = GetParam() == InputEnd::closed_from_the_start;
    Child child(e2e::start_program(program, {}, files.directory.path(),
                                   {closed_at_once ? e2e::closed_stream : in.read_end.get(),
                                    files.no_input.get(), files.err.get()}));
    in.read_end.reset();
    if (!closed_at_once) {
        ASSERT_EQ(write(in.write_end.get(), "ab", 2), 2);
        child.wait_until_blocked();
    }
    in.write_end.reset();
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), e2e::usage_screen());
}

INSTANTIATE_TEST_SUITE_P(Inputs, UsageWait,
                         testing::Values(InputEnd::closed_from_the_start,
                                         InputEnd::closed_while_waiting),
                         [](const testing::TestParamInfo<InputEnd>& info) {
                             return name_of(info.param);
                         });

// A non-blocking stdin with no key in it yet has not ended: the wait goes on until Enter.
TEST(UsageWaitOnNonblockingStdin, GoesOnUntilEnter) {
    RunFiles files;
    Pipe in;
    set_nonblocking(in.read_end.get());
    Child child(e2e::start_program(program, {}, files.directory.path(),
                                   {in.read_end.get(), files.no_input.get(), files.err.get()}));
    in.read_end.reset();
    wait_until([&] { return files.err_text().find("[Hit RET key to quit]") != std::string::npos; },
               "the prompt");
    child.wait_until_blocked();
    ASSERT_EQ(write(in.write_end.get(), "x", 1), 1);
    child.wait_until_blocked();
    ASSERT_EQ(write(in.write_end.get(), "\r", 1), 1);
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), e2e::usage_screen());
}

// --- the log itself --------------------------------------------------------------------------

struct FileState {
    std::string bytes;
    mode_t mode;
    timespec modified;
    timespec changed; // any write, chmod, chown or rename would move it
};

FileState state_of(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return {fixture::read_bytes(path), info.st_mode, info.st_mtim, info.st_ctim};
}

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class LogFile : public testing::TestWithParam<const char*> {};

TEST_P(LogFile, IsLeftAsItWas) {
    const e2e::Case c = e2e::case_named(GetParam());
    RunFiles files(c.file);
    const fs::path log = files.directory.path() / "zurvo.dat";
    ASSERT_EQ(chmod(log.c_str(), 0440), 0);
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, log.c_str(), long_ago, 0), 0);
    const FileState before = state_of(log);

    const e2e::Outcome outcome = e2e::run_program(program, c.arguments, files.directory.path(), "");
    EXPECT_EQ(outcome.status, c.status);
    const FileState after = state_of(log);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_TRUE(after.modified == before.modified);
    EXPECT_TRUE(after.changed == before.changed);
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(files.directory.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"zurvo.dat"});
}

INSTANTIATE_TEST_SUITE_P(Runs, LogFile, testing::Values("convert_full_ring", "foreign_file"),
                         case_name);

// --- a sparse log of several GiB -------------------------------------------------------------

constexpr std::uintmax_t sparse_size = std::uintmax_t{6} << 30;

struct LogReads {
    int calls = 0;
    long long bytes = 0;
    std::vector<std::string> other_calls; // anything but read, fstat and close on the log
};

// The system calls that a trace shows on the descriptor zurvo.dat was opened as, until its
// close. Traced with -s 0, so no file bytes appear in the lines.
LogReads reads_of_log(const std::string& trace) {
    static const std::regex opened(R"(^openat\(AT_FDCWD, "zurvo\.dat", .*\) = (\d+)$)");
    static const std::regex call(R"(^(\w+)\((\d+)[,)].* = (-?\d+)( .*)?$)");
    LogReads reads;
    std::istringstream lines(trace);
    std::string fd;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (fd.empty()) {
            if (std::regex_match(line, match, opened))
                fd = match[1];
            continue;
        }
        if (!std::regex_match(line, match, call) || match[2] != fd)
            continue;
        if (match[1] == "close")
            return reads;
        if (match[1] == "read") {
            ++reads.calls;
            reads.bytes += std::stoll(match[3]);
        } else if (match[1] != "newfstatat" && match[1] != "fstat" && match[1] != "fcntl") {
            // The program asks which file the log is, to tell it from standard output and
            // error, and makes the reads block again after an open that doesn't wait.
            reads.other_calls.push_back(line);
        }
    }
    throw std::runtime_error("the trace shows no open and close of zurvo.dat");
}

// Only the first 4096 bytes may be read, however long the file: shown by tracing the reads.
TEST(SparseLog, IsReadForItsFirst4096BytesOnly) {
    ZURVODAT_REQUIRE_STRACE();
    const e2e::Case c = e2e::case_named("convert_full_ring");
    RunFiles files(c.file);
    const fs::path log = files.directory.path() / "zurvo.dat";
    fs::resize_file(log, sparse_size);
    struct stat info {};
    ASSERT_EQ(stat(log.c_str(), &info), 0);
    ASSERT_LT(info.st_blocks * 512, 1 << 20) << "the temporary folder holds no sparse files";

    const fs::path trace = files.capture.path() / "trace";
    const e2e::Outcome outcome = e2e::run_program(
        "strace", {"-o", trace.string(), "-s", "0", "-e", "trace=%file,%desc", program, "-c"},
        files.directory.path(), "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.out);
    const LogReads reads = reads_of_log(fixture::read_bytes(trace));
    EXPECT_EQ(reads.bytes, 4096) << "bytes read from a log of " << sparse_size << " bytes";
    EXPECT_EQ(reads.calls, 2);
    EXPECT_EQ(reads.other_calls, std::vector<std::string>{});
}

// --- standard output or error onto the log itself ------------------------------------------

// How the shell opens a channel: onto zurvo.dat with these flags, or else the usual file.
constexpr int not_onto_the_log = -1;

struct OntoTheLog {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam(), which cppcheck can't see
    int out_flags;
    // cppcheck-suppress unusedStructMember ; read through GetParam(), which cppcheck can't see
    int err_flags;
    // cppcheck-suppress unusedStructMember ; read through GetParam(), which cppcheck can't see
    const char* message; // on stderr, when stderr is not the log
};

void PrintTo(const OntoTheLog& onto, std::ostream* os) {
    *os << onto.name;
}

// `zurvodat -c 1<>zurvo.dat` would overwrite the log with its own rows, `>> zurvo.dat` grow it;
// `2>&1` or `2<>zurvo.dat` would write the message over it. Rows are refused, and where the
// message would land in the log, nothing is said.
class OutputOntoTheLog : public testing::TestWithParam<OntoTheLog> {};

TEST_P(OutputOntoTheLog, LeavesTheLogAsItWas) {
    const OntoTheLog& onto = GetParam();
    const e2e::Case c = e2e::case_named("convert_full_ring");
    RunFiles files(c.file);
    const fs::path log = files.directory.path() / "zurvo.dat";
    const FileState before = state_of(log);
    const Fd out(onto.out_flags == not_onto_the_log ? e2e::open_or_throw("/dev/full", O_WRONLY)
                                                    : e2e::open_or_throw(log, onto.out_flags));
    const Fd err_onto_log(
        onto.err_flags == not_onto_the_log ? -1 : e2e::open_or_throw(log, onto.err_flags));
    const int err = onto.err_flags == not_onto_the_log ? files.err.get()
                    : onto.out_flags == onto.err_flags ? out.get() // 2>&1
                                                       : err_onto_log.get();
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), out.get(), err}));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), onto.message);
    const FileState after = state_of(log);
    EXPECT_TRUE(after.bytes == before.bytes)
        << "the log now holds " << after.bytes.size() << " bytes";
    EXPECT_TRUE(after.modified == before.modified);
}

constexpr char onto_itself[] = "zurvo.dat: standard output is the log itself\r\n";

INSTANTIATE_TEST_SUITE_P(
    Redirections, OutputOntoTheLog,
    testing::Values(OntoTheLog{"ReadWrite", O_RDWR, not_onto_the_log, onto_itself},
                    OntoTheLog{"Append", O_WRONLY | O_APPEND, not_onto_the_log, onto_itself},
                    OntoTheLog{"BothChannels", O_RDWR, O_RDWR, ""},
                    OntoTheLog{"ErrorOntoTheLogOutputFull", not_onto_the_log, O_RDWR, ""},
                    OntoTheLog{"ErrorAppendedOutputFull", not_onto_the_log, O_WRONLY | O_APPEND,
                               ""}),
    [](const testing::TestParamInfo<OntoTheLog>& info) { return info.param.name; });

// `mkfifo zurvo.dat; zurvodat -c 1<>zurvo.dat`: the program would wait for ever on a FIFO whose
// only writer is its own standard output. A FIFO is no character device, so it stays refused.
TEST(OutputOntoAFifoAsTheLog, IsRefusedAtOnce) {
    RunFiles files;
    const fs::path fifo = files.directory.path() / "zurvo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Fd out(e2e::open_or_throw(fifo, O_RDWR));
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), out.get(), files.err.get()}));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), onto_itself);
    EXPECT_EQ(unread_in(out.get()), 0) << "rows were written into the FIFO";
}

// A file system of its own, mounted on an empty folder and unmounted with the object, however
// the test ends. Mounting needs root; where it is refused, mounted() says so.
class ScratchMount {
  public:
    explicit ScratchMount(const fs::path& folder) : folder_(folder) {
        fs::create_directory(folder_);
        mounted_ =
            mount("zurvodat-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~ScratchMount() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool mounted() const { return mounted_; }
    int error() const { return error_; }

  private:
    fs::path folder_;
    bool mounted_;
    int error_;
};

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// An inode number is unique on its file system only: the first file of each of two fresh file
// systems has the same one, and standard output onto the one is not the log on the other.
TEST(OutputOnAnotherFileSystem, WithTheLogsInodeNumberIsNoSameFile) {
    const e2e::Case c = e2e::case_named("convert_full_ring");
    const e2e::TempDir folder;
    const ScratchMount log_system(folder.path() / "log");
    const ScratchMount output_system(folder.path() / "output");
    ZURVODAT_REQUIRE(
        log_system.mounted() && output_system.mounted(),
        std::string("mount -t tmpfs is refused here: ") +
            std::strerror(log_system.mounted() ? output_system.error() : log_system.error()));
    const fs::path log = folder.path() / "log" / "zurvo.dat";
    const fs::path rows = folder.path() / "output" / "rows.csv";
    e2e::write_file(log, *c.file);
    const Fd out(e2e::open_or_throw(rows, O_RDWR | O_CREAT));
    ASSERT_EQ(inode_of(log), inode_of(rows)) << "the two first files differ in inode number";
    RunFiles files;
    Child child(e2e::start_program(program, {"-c"}, log.parent_path(),
                                   {files.no_input.get(), out.get(), files.err.get()}));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(files.err_text(), "");
    EXPECT_EQ(fixture::read_bytes(rows), c.out);
}

// --- a device as the log ----------------------------------------------------------------------

struct DeviceLog {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam(), which cppcheck can't see
    const char* device;
    // cppcheck-suppress unusedStructMember ; read through GetParam(), which cppcheck can't see
    const char* verdict;
};

void PrintTo(const DeviceLog& log, std::ostream* os) {
    *os << log.name;
}

// `ln -s /dev/null zurvo.dat; zurvodat -c >/dev/null`: nothing can be overwritten there, so the
// device is read as any log is, and what it gives is judged as any log's bytes are.
class DeviceAsTheLog : public testing::TestWithParam<DeviceLog> {};

TEST_P(DeviceAsTheLog, GetsTheLogsOwnVerdictWithOutputOntoIt) {
    const DeviceLog& log = GetParam();
    RunFiles files;
    fs::create_symlink(log.device, files.directory.path() / "zurvo.dat");
    const Fd out(e2e::open_or_throw(log.device, O_WRONLY));
    Child child(e2e::start_program(program, {"-c"}, files.directory.path(),
                                   {files.no_input.get(), out.get(), files.err.get()}));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(files.err_text(), log.verdict);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceAsTheLog,
                         testing::Values(DeviceLog{"Null", "/dev/null", "zurvo.dat: too short"},
                                         DeviceLog{"Zero", "/dev/zero", "zurvo.dat: file version"}),
                         [](const testing::TestParamInfo<DeviceLog>& info) {
                             return info.param.name;
                         });

} // namespace
