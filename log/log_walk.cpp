#include "log/log_walk.h"

#include "text/number_format.h"
#include "text/text_stream.h"

#include <cstddef>

namespace {

// The entries carry only a day of month. An entry whose day is above the reference day belongs
// to the month before; once one such entry is seen, cutoff stops the walk at the next entry.
constexpr std::int16_t month_step = 100;

constexpr unsigned last_level_without_code = 8;
constexpr unsigned code_tail_scale = 4;
constexpr std::uint8_t january = 1;
constexpr std::uint8_t december = 12;

} // namespace

WalkResult count_entries() {
    const LogHeader header = log_header(log_image);
    const RingPosition head = ring_head(header);
    const std::int16_t day_limit = header.ref_day;
    std::int16_t cutoff = static_cast<std::int16_t>(day_limit - month_step);
    std::int16_t count = 0;
    RingPosition position = head;
    do {
        const auto day = static_cast<std::int16_t>(entry_day(log_entry(log_image, position)));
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

void print_entries(std::int16_t count, RingPosition stop) {
    RingPosition position = stop;
    for (std::int16_t row = 0; row < count; ++row) {
        position = previous(position);
        print_row(log_entry(log_image, position));
    }
}

// The longest row: a year of four digits, a month of up to three (ref_month is not range-tested),
// a second of up to three, thirteen code digits and a level of up to three, with the punctuation
// and the line end around them.
constexpr std::size_t longest_row = 4 + 1 + 3 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 3 + 1 + 15 + 1 + 3 + 2;
static_assert(longest_row <= text::record_room, "a row is written as one record");

void print_row(const LogEntry& entry) {
    const ReferenceDate date = reference_date(log_header(log_image));
    const unsigned day = entry_day(entry);
    unsigned year = date.year;
    unsigned month = date.ref_month;
    if (day > date.ref_day) {
        if (month <= january) {
            month = december;
            --year;
        } else {
            --month;
        }
    }
    text::TextStream& out = text::standard_output;
    char* at = text::start_record(out);
    at = text::format_decimal(at, year, 4, '0');
    *at++ = '/';
    at = text::format_decimal(at, month, 2, '0');
    *at++ = '/';
    at = text::format_decimal(at, day, 2, '0');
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
        for (const std::uint8_t byte : entry.code)
            at = text::format_hex(at, byte, 2);
        at = text::format_hex(at, entry.code_tail * code_tail_scale, 1);
        at = text::copy_text(at, "\",");
        at = text::format_decimal(at, entry.level, 2, ' ');
    }
    text::end_record(out, text::put_line_end(at));
}
