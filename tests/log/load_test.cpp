// What the end-to-end table can't see from outside: how the file is read, and how many keys
// the usage wait takes.
#include "fixture/log_fixture.h"
#include "memory/platform.h"

#include <gtest/gtest.h>

namespace {

const fixture::Header header{28, 2, 3, {4, 250}};

TEST(Load, TakesTheFileInTwoReads) {
    std::vector<std::uint8_t> file = fixture::make_log(header, fixture::full_ring(header));
    file.resize(1 << 20, 0xEE);
    const auto result = memory_platform::run({"zurvodat", "-c"}, {file, "", false});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.file_reads, 2);
}

TEST(Load, RefusesAForeignFileAfterOneRead) {
    const auto result =
        memory_platform::run({"zurvodat", "-c"}, {std::vector<std::uint8_t>(4096, 'x'), "", false});
    EXPECT_EQ(result.err, "zurvo.dat: file version");
    EXPECT_EQ(result.file_reads, 1);
}

// A magic that differs in any one of its four bytes is another format.
class MagicDifferingInOneByte : public testing::TestWithParam<std::size_t> {};

TEST_P(MagicDifferingInOneByte, IsRefused) {
    std::vector<std::uint8_t> file = fixture::make_log(header, fixture::full_ring(header));
    file[GetParam()] = 'X';
    const auto result = memory_platform::run({"zurvodat", "-c"}, {file, "", false});
    EXPECT_EQ(result.err, "zurvo.dat: file version");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Places, MagicDifferingInOneByte, testing::Range<std::size_t>(0, 4),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "Byte" + std::to_string(info.param);
                         });

TEST(Usage, StopsReadingAtTheCarriageReturn) {
    const auto result = memory_platform::run({"zurvodat"}, {std::nullopt, "ab\n\rcd", false});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.keys_read, 4);
}

} // namespace
