// The end-to-end table against the Linux build, and what only a POSIX system can show: a
// directory in the file's place.
#include "e2e/cases.h"
#include "e2e/process.h"
#include "fixture/files.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace e2e {
// Test listings name a case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
} // namespace e2e

namespace {

// The child changes directory before it executes this, so a relative path with a folder in it
// would be looked up from the test's temporary directory.
const std::string program = ZURVODAT_BINARY;

// Directory iteration has no set order, so comparing the result with a list is sound only while at
// most one name is expected, as here.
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
    // The streams are captured in another directory, so this listing shows only the log and
    // whatever the program left behind: a stray file fails the case, and so does a log created
    // where the case gave none.
    EXPECT_EQ(names_in(directory.path()),
              c.file ? std::vector<std::string>{"zurvo.dat"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(e2e::cases()),
                         [](const testing::TestParamInfo<e2e::Case>& info) {
                             // gtest builds the test's name from this, so case names must be
                             // unique, not empty, and made of letters, digits or underscores.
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
    // A directory stands where the log should be, so the name exists but its bytes can't be read;
    // the expected text is the system's own wording for EISDIR.
    fs::create_directory(directory.path() / "zurvo.dat");
    const e2e::Outcome outcome = e2e::run_program(program, {"-c"}, directory.path(), "");
    EXPECT_EQ(outcome.err, "zurvo.dat: Is a directory\r\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 1);
}

} // namespace
