// A log copied from a DOS or Windows disk arrives in any letter case: the one entry whose name
// matches zurvo.dat without regard to case is taken when zurvo.dat itself is absent, several
// are refused, and zurvo.dat itself always wins, even when it can't be opened.
#include "tests/e2e/process.h"
#include "tests/fixture/files.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string example_log = fixture::read_bytes(fs::path(ZURVODAT_EXAMPLES) / "zurvo.dat");
const std::string example_rows = fixture::read_bytes(fs::path(ZURVODAT_EXAMPLES) / "zurvo.csv");
// Taken by mistake, this one says so: it is refused for its magic.
const std::string not_a_log(600, 'x');

struct File {
    const char* name;
    const std::string* bytes; // or null, for a symbolic link
    const char* link_to = nullptr;
};

struct LetterCase {
    const char* name;
    std::vector<File> files;
    std::string out;
    std::string err;
    int status;
};

const std::vector<LetterCase> letter_cases = {
    {"UpperCaseOnly", {{"ZURVO.DAT", &example_log}}, example_rows, "", 0},
    {"TwoOtherCases",
     {{"Zurvo.Dat", &example_log}, {"ZURVO.DAT", &example_log}},
     "",
     "zurvo.dat: found in several letter cases\r\n",
     1},
    {"ExactNameWins",
     {{"zurvo.dat", &example_log}, {"ZURVO.DAT", &not_a_log}, {"Zurvo.Dat", &not_a_log}},
     example_rows,
     "",
     0},
    {"DanglingExactNameWins",
     {{"zurvo.dat", nullptr, "gone/zurvo.dat"}, {"ZURVO.DAT", &example_log}},
     "",
     "zurvo.dat: No such file or directory\r\n",
     1},
    {"LinkLoopOfExactNameWins",
     {{"zurvo.dat", nullptr, "zurvo.dat"}, {"ZURVO.DAT", &example_log}},
     "",
     "zurvo.dat: Too many levels of symbolic links\r\n",
     1},
    {"OnlyTheWholeNameMatches",
     {{"ZURVO.DAT.BAK", &example_log}, {"ZURVO.DA", &example_log}, {"XZURVO.DAT", &example_log}},
     "",
     "zurvo.dat: No such file or directory\r\n",
     1},
};

// Test listings name a case instead of dumping its bytes.
void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << c.name;
}

class LetterCases : public testing::TestWithParam<LetterCase> {};

TEST_P(LetterCases, FindTheLogAsDosWould) {
    const LetterCase& c = GetParam();
    const e2e::TempDir directory;
    for (const File& file : c.files) {
        if (file.link_to != nullptr)
            fs::create_symlink(file.link_to, directory.path() / file.name);
        else
            ASSERT_TRUE(fixture::write_bytes(directory.path() / file.name, *file.bytes));
    }
    const e2e::Outcome outcome = e2e::run_program(ZURVODAT_BINARY, {"-c"}, directory.path(), "");
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Names, LetterCases, testing::ValuesIn(letter_cases),
                         [](const testing::TestParamInfo<LetterCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
