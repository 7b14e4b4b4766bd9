// Which entries the walk accepts, how they are dated and what their rows say, run straight
// over logs from the fixture builder.
#include "fixture/log_fixture.h"
#include "fixture/walk_run.h"
#include "log/log_walk.h"

#include <gtest/gtest.h>

namespace {

// The dates of the rows, in output order.
std::vector<std::string> dates_of(const std::string& rows) {
    std::vector<std::string> dates;
    // A row's date is the text before its first space. The step lands just past a row's line feed,
    // so after the last row it equals the text's size and the loop ends. An empty text gives no
    // dates.
    for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1)
        dates.push_back(rows.substr(at, rows.find(' ', at) - at));
    return dates;
}

// The two lists run in opposite directions: days go from the newest entry back, while dates follow
// the output, oldest first. A day missing from dates is one the walk must not take.
struct WalkCase {
    const char* name;
    std::uint8_t ref_day;
    std::vector<std::uint8_t> days; // from the ring head on
    std::vector<std::string> dates;
};

// Test listings name a case instead of dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, AcceptsAndDatesTheEntries) {
    const WalkCase& c = GetParam();
    std::vector<fixture::Entry> entries;
    for (const std::uint8_t day : c.days)
        entries.push_back(fixture::on_day(day));
    const RingPosition head{1, 0};
    // The header's month 3 and year 1 mean March 1997, as years count from 1996. A day later than
    // the reference day therefore belongs to February 1997.
    const fixture::Walked walked =
        fixture::run_walk(fixture::make_log({c.ref_day, 3, 1, head}, entries));
    EXPECT_EQ(dates_of(walked.rows), c.dates);
    EXPECT_EQ(walked.walk.count, static_cast<std::int16_t>(c.dates.size()));
    // The walk's end must be the first slot it did not take, which lies as many steps from the
    // head as there are rows. With no rows it is the head itself.
    RingPosition stop = head;
    for (std::size_t i = 0; i < c.dates.size(); ++i)
        stop = next(stop);
    EXPECT_EQ(walked.walk.end, stop);
}

// One entry later than the reference day is dated in the month before, and whatever follows it
// ends the walk: after 15, 14, 28 under day 15, each of 27, 10 and 15 stops it. Under day 0 the 5
// already is that entry, so the 3 stops. Under day 110 the days 12 and 11 are taken and 10 is not;
// under 131 even 31 is refused. Under day 31 no day is later, so 31, 1, 31 all stay in March.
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
                    WalkCase{"reference_day_after_the_month_before_stops",
                             15,
                             {15, 14, 28, 15},
                             {"1997/02/28", "1997/03/14", "1997/03/15"}},
                    WalkCase{"empty_slot_stops", 15, {15, 14, 0, 13}, {"1997/03/14", "1997/03/15"}},
                    WalkCase{"reference_day_zero_takes_one", 0, {5, 3, 1}, {"1997/02/05"}},
                    WalkCase{"reference_day_above_100_stops_at_small_days",
                             110,
                             {12, 11, 10, 9},
                             {"1997/03/11", "1997/03/12"}},
                    WalkCase{"reference_day_131_takes_none", 131, {31, 30, 1}, {}},
                    WalkCase{"reference_day_31_takes_every_day",
                             31,
                             {31, 1, 31},
                             {"1997/03/31", "1997/03/01", "1997/03/31"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(Walk, FullRingEndsWithTheHeadEntry) {
    // The heads are the ring's first slot, one in the middle of a page and the ring's last slot,
    // so the walk wraps at a different point each time.
    for (const RingPosition head :
         {RingPosition{1, 0}, RingPosition{4, 250}, RingPosition{7, 500}}) {
        SCOPED_TRACE(testing::Message()
                     << "head on page " << int{head.page} << " at " << head.offset);
        const fixture::Header header{20, 6, 4, head};
        const std::vector<fixture::Entry> entries = fixture::full_ring(header);
        const fixture::Walked walked = fixture::run_walk(fixture::make_log(header, entries));
        EXPECT_EQ(walked.rows, fixture::expected_rows(header, entries));
        EXPECT_EQ(walked.walk.count, static_cast<std::int16_t>(ring_slots));
        // A full ring brings the end back to the head, the same position an empty walk reports, so
        // only the count tells the two apart.
        EXPECT_EQ(walked.walk.end, head);
    }
}

struct DatingCase {
    std::uint8_t ref_month;
    std::uint8_t ref_year;
    std::uint8_t day; // under a reference day of 15
    const char* date;
};

TEST(Walk, DatesAcrossTheYearAndOddMonths) {
    // Days up to 15 keep the header's month and later ones take the month before: 12 with year 255
    // and day 16 gives November of 1996 + 255 = 2251. Months outside 1 to 12 are not corrected, so
    // 255 less one is written as 254, in three digits. Month 0 steps back to December, as January
    // does.
    const DatingCase cases[] = {
        {1, 0, 20, "1995/12/20"}, // January: the month before is December of the year before
        {1, 5, 15, "2001/01/15"},    {12, 255, 16, "2251/11/16"},
        {0, 0, 20, "1995/12/20"}, // a month of 0 is used as stored
        {0, 0, 10, "1996/00/10"},    {13, 2, 10, "1998/13/10"},
        {255, 2, 20, "1998/254/20"},
    };
    for (const DatingCase& c : cases) {
        // The bytes are widened to int because a stream would print a std::uint8_t as a character.
        SCOPED_TRACE(testing::Message() << "month " << int{c.ref_month} << " year "
                                        << int{c.ref_year} << " day " << int{c.day});
        const fixture::Walked walked = fixture::run_walk(
            fixture::make_log({15, c.ref_month, c.ref_year, {2, 30}}, {fixture::on_day(c.day)}));
        EXPECT_EQ(dates_of(walked.rows), std::vector<std::string>{c.date});
    }
}

// Rows written out by hand rather than made by the fixture's printf, so that a rule misread
// alike by the fixture and the converter still shows. Each is one entry under a reference date
// of 15 March 1996 (or 15 January): level 12, 09:30:07 on the 14th, code 01 23 45 67 89, tail 3,
// with one field changed.
struct RowCase {
    const char* name;
    std::uint8_t ref_month;
    std::uint8_t day;
    // Levels 5 and 8 give a code of eleven blanks and a level of 0, while 9 shows both. The level
    // is padded to two places and widens for 100.
    std::uint8_t level;
    // The tail is written as four times its value in hexadecimal, without padding: 3 gives C, 4
    // gives 10 and 255 gives 3FC, so the code's width varies.
    std::uint8_t code_tail;
    const char* row;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class Row : public testing::TestWithParam<RowCase> {};

TEST_P(Row, IsWrittenAsByHand) {
    const RowCase& c = GetParam();
    // The time, level and code are all set here, so the expected text depends on none of the
    // values the fixture picks for them.
    fixture::Entry entry = fixture::on_day(c.day);
    entry.hour = 9;
    entry.minute = 30;
    entry.second = 7;
    entry.level = c.level;
    entry.code = {0x01, 0x23, 0x45, 0x67, 0x89};
    entry.code_tail = c.code_tail;
    const auto log = fixture::make_log({15, c.ref_month, 0, {3, 40}}, {entry});
    EXPECT_EQ(fixture::run_walk(log).rows, std::string(c.row) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    HandWritten, Row,
    testing::Values(
        RowCase{"worked_example", 3, 14, 12, 3, R"(1996/03/14 09:30:07,"0123456789C",12)"},
        RowCase{"level_5_has_no_code", 3, 14, 5, 3, R"(1996/03/14 09:30:07,"           ", 0)"},
        RowCase{"level_8_has_no_code", 3, 14, 8, 3, R"(1996/03/14 09:30:07,"           ", 0)"},
        RowCase{"level_9_has_the_code", 3, 14, 9, 3, R"(1996/03/14 09:30:07,"0123456789C", 9)"},
        RowCase{"level_100", 3, 14, 100, 3, R"(1996/03/14 09:30:07,"0123456789C",100)"},
        RowCase{"tail_0", 3, 14, 12, 0, R"(1996/03/14 09:30:07,"01234567890",12)"},
        RowCase{"tail_4", 3, 14, 12, 4, R"(1996/03/14 09:30:07,"012345678910",12)"},
        RowCase{"tail_255", 3, 14, 12, 255, R"(1996/03/14 09:30:07,"01234567893FC",12)"},
        RowCase{"month_before", 3, 28, 12, 3, R"(1996/02/28 09:30:07,"0123456789C",12)"},
        RowCase{"december_of_the_year_before", 1, 28, 12, 3,
                R"(1995/12/28 09:30:07,"0123456789C",12)"}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(RingOrder, CrossesPageEndsBothWays) {
    // Within a page a step is 10 bytes, and offset 500 is a page's last slot. The ring runs over
    // pages 1 to 7, so page 7 leads back to page 1 and not to page 0.
    const std::pair<RingPosition, RingPosition> steps[] = {
        {{1, 0}, {1, 10}}, {{1, 500}, {2, 0}}, {{6, 500}, {7, 0}}, {{7, 500}, {1, 0}}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(testing::Message() << "page " << int{from.page} << " at " << from.offset
                                        << " to page " << int{to.page} << " at " << to.offset);
        EXPECT_EQ(next(from), to);
        EXPECT_EQ(previous(to), from);
    }
}

TEST(RingOrder, VisitsEverySlotOnceAroundTheRing) {
    std::vector<bool> seen(image_size, false);
    RingPosition position{3, 120};
    for (std::size_t step = 0; step < ring_slots; ++step) {
        // The index is the slot's byte offset in the image, which differs for every page and
        // offset pair.
        const std::size_t at = position.page * block_size + position.offset;
        EXPECT_FALSE(seen[at]) << "step " << step << " came back to page " << int{position.page}
                               << " at " << position.offset;
        seen[at] = true;
        position = next(position);
    }
    // No slot came up twice in ring_slots steps, so being back at the start shows that the steps
    // form one closed circle of exactly that length.
    EXPECT_EQ(position, (RingPosition{3, 120}));
}

} // namespace
