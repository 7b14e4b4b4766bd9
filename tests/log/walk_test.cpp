// Which entries the walk accepts and how they are dated, run in-process on logs from the
// fixture builder.
#include "log/log_image.h"
#include "platform/memory.h"
#include "tests/fixture/log_fixture.h"

#include <gtest/gtest.h>

namespace {

memory_platform::RunResult convert(const std::vector<std::uint8_t>& file) {
    return memory_platform::run({"zurvodat", "-c"}, {file, "", false});
}

// The dates of the rows, in output order.
std::vector<std::string> dates_of(const std::string& rows) {
    std::vector<std::string> dates;
    for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1)
        dates.push_back(rows.substr(at, rows.find(' ', at) - at));
    return dates;
}

struct WalkCase {
    const char* name;
    std::uint8_t ref_day;
    std::vector<std::uint8_t> days; // from the ring head on
    std::vector<std::string> dates;
};

class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, AcceptsAndDatesTheEntries) {
    const WalkCase& c = GetParam();
    std::vector<fixture::Entry> entries;
    for (const std::uint8_t day : c.days)
        entries.push_back(fixture::on_day(day));
    const auto result = convert(fixture::make_log({c.ref_day, 3, 1, {1, 0}}, entries));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dates_of(result.out), c.dates);
}

INSTANTIATE_TEST_SUITE_P(
    Days, Walk,
    testing::Values(WalkCase{"head_slot_empty", 15, {0, 15, 14}, {}},
                    WalkCase{"one_entry_of_the_month_before",
                             15,
                             {15, 15, 14, 10, 3, 28, 20},
                             {"1997/02/28", "1997/03/03", "1997/03/10", "1997/03/14", "1997/03/15",
                              "1997/03/15"}},
                    WalkCase{"second_later_day_stops",
                             15,
                             {15, 14, 28, 27},
                             {"1997/02/28", "1997/03/14", "1997/03/15"}},
                    WalkCase{"earlier_day_after_the_month_before_stops",
                             15,
                             {15, 14, 28, 10},
                             {"1997/02/28", "1997/03/14", "1997/03/15"}},
                    WalkCase{"empty_slot_stops", 15, {15, 14, 0, 13}, {"1997/03/14", "1997/03/15"}},
                    WalkCase{"reference_day_zero_takes_one", 0, {5, 3, 1}, {"1997/02/05"}},
                    WalkCase{"reference_day_above_100_stops_at_small_days",
                             110,
                             {12, 11, 10, 9},
                             {"1997/03/11", "1997/03/12"}},
                    WalkCase{"reference_day_31_takes_every_day",
                             31,
                             {31, 1, 31},
                             {"1997/03/31", "1997/03/01", "1997/03/31"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(Walk, FullRingEndsWithTheHeadEntry) {
    for (const RingPosition head :
         {RingPosition{1, 0}, RingPosition{4, 250}, RingPosition{7, 500}}) {
        const fixture::Header header{20, 6, 4, head};
        const std::vector<fixture::Entry> entries = fixture::full_ring(header);
        std::string expected;
        for (std::size_t i = entries.size(); i-- > 0;)
            expected += fixture::expected_row(header, entries[i]);
        EXPECT_EQ(convert(fixture::make_log(header, entries)).out, expected);
    }
}

struct DatingCase {
    std::uint8_t ref_month;
    std::uint8_t ref_year;
    std::uint8_t day; // under a reference day of 15
    const char* date;
};

TEST(Walk, DatesAcrossTheYearAndOddMonths) {
    const DatingCase cases[] = {
        {1, 0, 20, "1995/12/20"}, // January: the month before is December of the year before
        {1, 5, 15, "2001/01/15"},    {12, 255, 16, "2251/11/16"},
        {0, 0, 20, "1995/12/20"}, // a month of 0 is used as stored
        {0, 0, 10, "1996/00/10"},    {13, 2, 10, "1998/13/10"},
        {255, 2, 20, "1998/254/20"},
    };
    for (const DatingCase& c : cases) {
        const auto result = convert(
            fixture::make_log({15, c.ref_month, c.ref_year, {2, 30}}, {fixture::on_day(c.day)}));
        EXPECT_EQ(dates_of(result.out), std::vector<std::string>{c.date})
            << "month " << int{c.ref_month} << " year " << int{c.ref_year};
    }
}

TEST(RingOrder, CrossesPageEndsBothWays) {
    const std::pair<RingPosition, RingPosition> steps[] = {
        {{1, 0}, {1, 10}}, {{1, 500}, {2, 0}}, {{6, 500}, {7, 0}}, {{7, 500}, {1, 0}}};
    for (const auto& [from, to] : steps) {
        EXPECT_EQ(next(from), to);
        EXPECT_EQ(previous(to), from);
    }
}

TEST(RingOrder, VisitsEverySlotOnceAroundTheRing) {
    std::vector<bool> seen(image_size, false);
    RingPosition position{3, 120};
    for (std::size_t step = 0; step < ring_slots; ++step) {
        const std::size_t at = position.page * block_size + position.offset;
        EXPECT_FALSE(seen[at]);
        seen[at] = true;
        position = next(position);
    }
    EXPECT_EQ(position, (RingPosition{3, 120}));
}

} // namespace
