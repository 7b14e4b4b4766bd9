#include "log/log_walk.h"

#include "text/text_stream.h"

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

void print_row(const LogEntry& entry) {
    text::TextStream& out = text::standard_output;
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
    text::put_decimal(out, year, 4, '0');
    text::put_char(out, '/');
    text::put_decimal(out, month, 2, '0');
    text::put_char(out, '/');
    text::put_decimal(out, day, 2, '0');
    text::put_char(out, ' ');
    text::put_decimal(out, entry_hour(entry), 2, '0');
    text::put_char(out, ':');
    text::put_decimal(out, entry_minute(entry), 2, '0');
    text::put_char(out, ':');
    text::put_decimal(out, entry.second, 2, '0');
    text::put_char(out, ',');
    if (entry.level <= last_level_without_code) {
        text::put_text(out, "\"           \", 0\n");
        return;
    }
    text::put_char(out, '"');
    for (const std::uint8_t byte : entry.code)
        text::put_hex(out, byte, 2);
    text::put_hex(out, entry.code_tail * code_tail_scale, 1);
    text::put_text(out, "\",");
    text::put_decimal(out, entry.level, 2, ' ');
    text::put_char(out, '\n');
}
