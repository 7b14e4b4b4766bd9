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

TEST(Usage, StopsReadingAtTheCarriageReturn) {
    const auto result = memory_platform::run({"zurvodat"}, {std::nullopt, "ab\n\rcd", false});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.keys_read, 4);
}

} // namespace
