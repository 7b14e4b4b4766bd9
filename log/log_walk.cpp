#include "log/log_walk.h"

#include "text/number_format.h"
#include "text/text_stream.h"

#include <cstddef>

namespace {

// An entry carries only its day of month; a day above the reference day D is taken for the
// month before. cutoff starts at D - 100, and each entry of the month before raises it by 100:
// to D, which stops the walk at the next entry whatever its day (a day up to D is at most
// cutoff, a day above D raises it past any day). So the walk takes a run of days up to D and
// at most one day above it. For D above 100, a day up to D - 100 stops the walk as well; from
// D = 131 on, that is every day, and no entry is accepted.
constexpr std::int16_t month_step = 100;

constexpr unsigned last_level_without_code = 8;
constexpr unsigned code_tail_scale = 4;
constexpr unsigned january = 1;
constexpr unsigned december = 12;

// A row's year and month, "YYYY/MM/"; a month is not range-tested, so it may take three digits.
struct MonthText {
    char text[4 + 1 + 3 + 1];
    std::size_t size;
};

MonthText month_text(unsigned year, unsigned month) {
    MonthText written{};
    char* at = text::format_decimal(written.text, year, 4, '0');
    *at++ = '/';
    at = text::format_decimal(at, month, 2, '0');
    *at++ = '/';
    written.size = static_cast<std::size_t>(at - written.text);
    return written;
}

// The reference date decoded once for every row: each row is dated in the reference month, or
// in the month before when its day is above the reference day, so both are written out ahead.
struct RowDates {
    unsigned ref_day;
    MonthText reference_month;
    MonthText month_before;
};

RowDates row_dates(const ReferenceDate& date) {
    const unsigned year = first_year + date.ref_year;
    const unsigned month = date.ref_month;
    const MonthText before =
        month <= january ? month_text(year - 1, december) : month_text(year, month - 1);
    return {date.ref_day, month_text(year, month), before};
}

// The longest row: a year of four digits, a month of up to three (ref_month is not range-tested),
// a second of up to three, thirteen code digits and a level of up to three, with the punctuation
// and the line end around them.
constexpr std::size_t longest_row = 4 + 1 + 3 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 3 + 1 + 15 + 1 + 3 + 2;
static_assert(longest_row <= text::record_room, "a row is written as one record");

// Writes the entry's row at at, with its line end; returns one past it.
char* print_row(const LogEntry& entry, const RowDates& dates, char* at) {
    const unsigned day = entry_day(entry);
    const MonthText& month = day > dates.ref_day ? dates.month_before : dates.reference_month;
    // Copied whole, as a few moves; what lies past its size is written over by the rest.
    __builtin_memcpy(at, month.text, sizeof month.text);
    at = text::format_decimal(at + month.size, day, 2, '0');
    *at++ = ' ';
    at = text::format_decimal(at, entry_hour(entry), 2, '0');
    *at++ = ':';
    at = text::format_decimal(at, entry_minute(entry), 2, '0');
    *at++ = ':';
    at = text::format_decimal(at, entry.second, 2, '0');
    *at++ = ',';
    if (entry.level <= last_level_without_code) {
        at = text::copy_text(at, "\"           \", 0");
    } else {
        *at++ = '"';
        // Unrolled, each byte is a load and a store; as a loop, its counting costs as much again.
#pragma GCC unroll code_size
        for (const std::uint8_t byte : entry.code)
            at = text::format_hex(at, byte, 2);
        at = text::format_hex(at, entry.code_tail * code_tail_scale, 1);
        at = text::copy_text(at, "\",");
        at = text::format_decimal(at, entry.level, 2, ' ');
    }
    return text::put_line_end(at);
}

} // namespace

WalkResult count_entries(const LogImage& image) {
    const LogHeader header = log_header(image);
    const RingPosition head = ring_head(header);
    const std::int16_t day_limit = header.date.ref_day;
    std::int16_t cutoff = static_cast<std::int16_t>(day_limit - month_step);
    std::int16_t count = 0;
    RingPosition position = head;
    do {
        const auto day = static_cast<std::int16_t>(entry_day(log_entry(image, position)));
        if (day == 0)
            break;
        if (day > day_limit)
            cutoff = static_cast<std::int16_t>(cutoff + month_step);
        if (day <= cutoff)
            break;
        ++count;
        position = next(position);
    } while (position != head);
    return {count, position};
}

void print_entries(const LogImage& image, WalkResult walk, text::TextStream& out) {
    const RowDates dates = row_dates(log_header(image).date);
    RingPosition position = walk.stop;
    // The rows are records one after another, each where the last one ended. The place and the
    // block's end are held here rather than read from the stream for every row: for all the
    // compiler knows, a row's characters could be stored into the stream itself.
    char* at = text::start_record(out);
    const char* const block_end = text::block_end(out);
    for (std::int16_t row = 0; row < walk.count; ++row) {
        position = previous(position);
        at = print_row(log_entry(image, position), dates, at);
        if (at >= block_end) {
            text::end_record(out, at);
            at = text::start_record(out);
        }
    }
    text::end_record(out, at);
}
