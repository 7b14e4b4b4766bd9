// Standard output failing under a conversion, in each way it can: closed, a full device, and
// every write refused inside the in-process run. However it fails, the rows are all tried,
// then the system's reason is told after "stdout: " and the status is 1, never a success.
#include "tests/e2e/cases.h"
#include "tests/e2e/process.h"
#include "tests/fixture/files.h"
#include "tests/memory/platform.h"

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

struct StdoutFailure {
    const char* name;
    e2e::Outcome (*convert)(const std::vector<std::uint8_t>& log);
    const char* message;
};

// Test listings name a case instead of dumping its bytes.
void PrintTo(const StdoutFailure& failure, std::ostream* os) {
    *os << failure.name;
}

class FailingStdout : public testing::TestWithParam<StdoutFailure> {};

TEST_P(FailingStdout, IsToldAndEndsInFailure) {
    const StdoutFailure& failure = GetParam();
    const e2e::Outcome outcome = failure.convert(*e2e::case_named("convert_full_ring").file);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, failure.message);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailingStdout,
    testing::Values(StdoutFailure{"Closed", into_closed_stdout, "stdout: Bad file descriptor\r\n"},
                    StdoutFailure{"FullDevice", into_full_device,
                                  "stdout: No space left on device\r\n"},
                    StdoutFailure{"RefusedInProcess", into_refusing_memory,
                                  "stdout: No space left on device\r\n"}),
    [](const testing::TestParamInfo<StdoutFailure>& info) { return info.param.name; });

// The first failure must not cut the conversion short: a disk that fills up mid-way still
// gets every row offered, and only the status tells what was lost.
TEST(FailingStdout, IsOfferedEveryRowFirst) {
    const e2e::Case full_ring = e2e::case_named("convert_full_ring");
    const memory_platform::RunResult result =
        memory_platform::run({"zurvodat", "-c"}, {full_ring.file, "", true});
    EXPECT_EQ(result.refused, full_ring.out);
    EXPECT_EQ(result.status, 1);
}

} // namespace
