// Standard output failing under a conversion, in each way it can: closed, a full device, every
// write refused inside the in-process run, one write refused by the system and the close
// refused at the end. However it fails, the system's reason is told after "stdout: " and the
// status is 1, never a success; and no row follows a refused one.
#include "e2e/cases.h"
#include "e2e/process.h"
#include "fixture/files.h"
#include "memory/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

const std::string program = ZURVODAT_BINARY;

// With stdout closed (>&-), the log is opened as descriptor 1 and closed again before the
// first row, so the rows meet a closed descriptor.
e2e::Outcome into_closed_stdout(const std::vector<std::uint8_t>& log) {
    const e2e::TempDir directory;
    const e2e::TempDir capture;
    e2e::write_file(directory.path() / "zurvo.dat", log);
    const e2e::Fd in(e2e::open_or_throw("/dev/null", O_RDONLY));
    const e2e::Fd err(e2e::open_or_throw(capture.path() / "stderr", O_WRONLY | O_CREAT | O_TRUNC));
    e2e::Child child(e2e::start_program(program, {"-c"}, directory.path(),
                                        {in.get(), e2e::closed_stream, err.get()}));
    const int status = child.wait();
    return {status, "", fixture::read_bytes(capture.path() / "stderr")};
}

e2e::Outcome into_full_device(const std::vector<std::uint8_t>& log) {
    const e2e::TempDir directory;
    e2e::write_file(directory.path() / "zurvo.dat", log);
    return e2e::run_program(program, {"-c"}, directory.path(), "", "/dev/full");
}

e2e::Outcome into_refusing_memory(const std::vector<std::uint8_t>& log) {
    const memory_platform::RunResult result =
        memory_platform::run({"zurvodat", "-c"}, {log, "", true});
    return {result.status, result.out, result.err};
}

e2e::Outcome into_memory_that_fails_at_close(const std::vector<std::uint8_t>& log) {
    const memory_platform::RunResult result =
        memory_platform::run({"zurvodat", "-c"}, {log, "", false, true});
    return {result.status, result.out, result.err};
}

// The program under strace, which makes the system call named in its first write or its close
// of standard output (a file here) fail as a real disk would: stdout's file is what is left.
e2e::Outcome with_injected_fault(const std::vector<std::uint8_t>& log, const std::string& call,
                                 const std::string& fault) {
    const e2e::TempDir directory;
    const e2e::TempDir capture;
    e2e::write_file(directory.path() / "zurvo.dat", log);
    const std::string out = (capture.path() / "stdout").string();
    e2e::Outcome outcome =
        e2e::run_program("strace",
                         {"-o", (capture.path() / "trace").string(), "-P", out, "-e",
                          "trace=" + call, "-e", "inject=" + call + ":" + fault, program, "-c"},
                         directory.path(), "", out);
    outcome.out = fixture::read_bytes(out);
    return outcome;
}

e2e::Outcome first_write_fails(const std::vector<std::uint8_t>& log) {
    return with_injected_fault(log, "write", "error=EIO:when=1");
}

e2e::Outcome close_fails(const std::vector<std::uint8_t>& log) {
    return with_injected_fault(log, "close", "error=EIO");
}

struct StdoutFailure {
    const char* name;
    e2e::Outcome (*convert)(const std::vector<std::uint8_t>& log);
    const char* log_case; // the end-to-end case whose log is converted
    const char* message;
    bool needs_strace;
};

// Test listings name a case instead of dumping its bytes.
void PrintTo(const StdoutFailure& failure, std::ostream* os) {
    *os << failure.name;
}

class FailingStdout : public testing::TestWithParam<StdoutFailure> {};

TEST_P(FailingStdout, IsToldAndEndsInFailure) {
    const StdoutFailure& failure = GetParam();
    if (failure.needs_strace)
        ZURVODAT_REQUIRE_STRACE();
    const e2e::Outcome outcome = failure.convert(*e2e::case_named(failure.log_case).file);
    EXPECT_EQ(outcome.err, failure.message);
    EXPECT_EQ(outcome.status, 1);
}

constexpr char no_space[] = "stdout: No space left on device\r\n";
constexpr char io_error[] = "stdout: Input/output error\r\n";

// The full ring fails in its first block; the sample's rows, less than one block, only when
// they are flushed at the end.
INSTANTIATE_TEST_SUITE_P(
    Ways, FailingStdout,
    testing::Values(
        StdoutFailure{"Closed", into_closed_stdout, "convert_full_ring",
                      "stdout: Bad file descriptor\r\n", false},
        StdoutFailure{"FullDevice", into_full_device, "convert_full_ring", no_space, false},
        StdoutFailure{"FullDeviceUnderOneBlock", into_full_device, "convert_dash_c", no_space,
                      false},
        StdoutFailure{"RefusedInProcess", into_refusing_memory, "convert_full_ring", no_space,
                      false},
        StdoutFailure{"RefusedAtCloseInProcess", into_memory_that_fails_at_close, "convert_dash_c",
                      io_error, false},
        StdoutFailure{"FirstWriteRefused", first_write_fails, "convert_full_ring", io_error, true},
        StdoutFailure{"RefusedAtClose", close_fails, "convert_dash_c", io_error, true}),
    [](const testing::TestParamInfo<StdoutFailure>& info) { return info.param.name; });

// A refused block is the last one handed on: rows after it would leave a hole in the middle
// of what looks like a whole file.
TEST(FailingStdout, TakesNoRowAfterTheFirstRefusal) {
    const e2e::Case full_ring = e2e::case_named("convert_full_ring");
    const memory_platform::RunResult result =
        memory_platform::run({"zurvodat", "-c"}, {full_ring.file, "", true});
    EXPECT_EQ(result.refused, full_ring.out.substr(0, 4096));
    EXPECT_EQ(result.output_closes, 0);
}

// The system refuses the first block and would take the rest: the file must stay empty.
TEST(FailingStdout, LeavesNoRowsAfterAHole) {
    ZURVODAT_REQUIRE_STRACE();
    const e2e::Case full_ring = e2e::case_named("convert_full_ring");
    ASSERT_GT(full_ring.out.size(), 4096u);
    EXPECT_EQ(first_write_fails(*full_ring.file).out, "");
}

// What a close can say without anything being lost: a standard output that was never open
// (>&- with no rows to write), and an interrupt, after which Linux has freed the descriptor all
// the same.
struct HarmlessClose {
    const char* name;
    e2e::Outcome (*convert)(const std::vector<std::uint8_t>& log);
    const char* log_case;
    bool needs_strace;
};

void PrintTo(const HarmlessClose& close, std::ostream* os) {
    *os << close.name;
}

e2e::Outcome close_interrupted(const std::vector<std::uint8_t>& log) {
    return with_injected_fault(log, "close", "error=EINTR");
}

class HarmlessCloseOfStdout : public testing::TestWithParam<HarmlessClose> {};

TEST_P(HarmlessCloseOfStdout, EndsInSuccess) {
    const HarmlessClose& close = GetParam();
    if (close.needs_strace)
        ZURVODAT_REQUIRE_STRACE();
    const e2e::Case c = e2e::case_named(close.log_case);
    const e2e::Outcome outcome = close.convert(*c.file);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HarmlessCloseOfStdout,
    testing::Values(HarmlessClose{"NeverOpen", into_closed_stdout, "convert_empty_ring", false},
                    HarmlessClose{"Interrupted", close_interrupted, "convert_dash_c", true}),
    [](const testing::TestParamInfo<HarmlessClose>& info) { return info.param.name; });

} // namespace
