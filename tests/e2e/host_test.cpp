// The end-to-end table against the Linux build, and what only a POSIX system can show: a
// directory in the file's place and a real terminal.
#include "tests/e2e/cases.h"
#include "tests/e2e/process.h"
#include "tests/fixture/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace e2e {
// Test listings name a case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
} // namespace e2e

namespace {

const std::string program = ZURVODAT_BINARY;

std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

class EndToEnd : public testing::TestWithParam<e2e::Case> {};

TEST_P(EndToEnd, GivesTheExpectedBytesAndStatus) {
    const e2e::Case& c = GetParam();
    const e2e::TempDir directory;
    if (c.file)
        e2e::write_file(directory.path() / "zurvo.dat", *c.file);
    const e2e::Outcome outcome = e2e::run_program(program, c.arguments, directory.path(), c.keys);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(names_in(directory.path()),
              c.file ? std::vector<std::string>{"zurvo.dat"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(e2e::cases()),
                         [](const testing::TestParamInfo<e2e::Case>& info) {
                             return info.param.name;
                         });

TEST(EndToEndHost, ConvertsTheBundledExample) {
    const e2e::TempDir directory;
    fs::copy_file(fs::path(ZURVODAT_EXAMPLES) / "zurvo.dat", directory.path() / "zurvo.dat");
    const e2e::Outcome outcome = e2e::run_program(program, {"-c"}, directory.path(), "");
    EXPECT_EQ(outcome.out, fixture::read_bytes(fs::path(ZURVODAT_EXAMPLES) / "zurvo.csv"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(EndToEndHost, TellsWhyAnUnreadableLogFails) {
    const e2e::TempDir directory;
    fs::create_directory(directory.path() / "zurvo.dat");
    const e2e::Outcome outcome = e2e::run_program(program, {"-c"}, directory.path(), "");
    EXPECT_EQ(outcome.err, "zurvo.dat: Is a directory\r\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 1);
}

// The usage wait on a real terminal: keys are not echoed, Enter ends the wait, and the
// terminal comes back as it was, also when Ctrl-C ends the program instead.
class OnTerminal : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The bytes as the program writes them, without the terminal's own line-end mapping.
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        before.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 2);
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            close(master);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    void TearDown() override {
        close(master);
        close(slave);
    }

    // Everything the terminal shows until it has shown `until` or patience runs out.
    std::string read_screen(const std::string& until,
                            std::chrono::milliseconds patience = std::chrono::seconds(5)) {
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

    void wait_for_key_mode() {
        termios now{};
        for (int tries = 0; tries < 500; ++tries) {
            tcgetattr(slave, &now);
            if ((now.c_lflag & ECHO) == 0)
                return;
            usleep(10000);
        }
        FAIL() << "the terminal never left echo mode";
    }

    void expect_terminal_restored() {
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
    }

    // Keys that must neither show nor end the wait; then Enter ends it as it should.
    void expect_keys_swallowed_until_enter(const std::string& keys, const char* otherwise) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        EXPECT_EQ(read_screen("never shown", std::chrono::milliseconds(300)), "") << otherwise;
        ASSERT_EQ(write(master, "\r", 1), 1);
        EXPECT_EQ(e2e::wait_program(child), 1);
        EXPECT_EQ(read_screen("\r\n"), "\r\n");
        expect_terminal_restored();
    }

    int master = -1;
    int slave = -1;
    termios before{};
    pid_t child = -1;
};

TEST_F(OnTerminal, SwallowsKeysUntilEnterAndRestores) {
    EXPECT_NE(read_screen("[Hit RET key to quit]").find("[Hit RET key to quit]"),
              std::string::npos);
    wait_for_key_mode();
    expect_keys_swallowed_until_enter("abc\n", "keys were echoed or a line feed ended the wait");
}

// The continue handler puts the terminal back into key mode and, so that it can, has no
// SA_RESTART: a stop and continue interrupt the wait's read for real, and the wait must go on.
TEST_F(OnTerminal, WaitsOnAfterStopAndContinue) {
    read_screen("[Hit RET key to quit]");
    wait_for_key_mode();
    int wait_status = 0;
    ASSERT_EQ(kill(child, SIGSTOP), 0);
    ASSERT_EQ(waitpid(child, &wait_status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(wait_status));
    ASSERT_EQ(kill(child, SIGCONT), 0);
    ASSERT_EQ(waitpid(child, &wait_status, WCONTINUED), child);
    ASSERT_EQ(kill(child, SIGWINCH), 0);
    expect_keys_swallowed_until_enter("abc", "the wait ended, or keys were echoed");
}

TEST_F(OnTerminal, RestoresTheTerminalOnInterrupt) {
    read_screen("[Hit RET key to quit]");
    wait_for_key_mode();
    ASSERT_EQ(write(master, "\x03", 1), 1);
    EXPECT_EQ(e2e::wait_program(child), 128 + SIGINT);
    expect_terminal_restored();
}

} // namespace
