// The log file's format: a header block followed by seven entry pages that together form a
// ring of 357 ten-byte entries, the fields of the header and of an entry, and the ring's order.
// Only file bytes 0 to 4095 belong to it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char log_file_name[] = "zurvo.dat";

inline constexpr std::size_t block_size = 512;
inline constexpr std::uint8_t first_page = 1;
inline constexpr std::uint8_t last_page = 7;
inline constexpr std::size_t image_size = (last_page + 1) * block_size;
inline constexpr std::uint16_t entry_size = 10;
inline constexpr std::uint16_t last_slot_offset = 500;
inline constexpr std::size_t slots_per_page = last_slot_offset / entry_size + 1;
inline constexpr std::size_t ring_slots = slots_per_page * last_page;
inline constexpr std::size_t code_size = 5;
// The year that ref_year 0 stands for (a row in the month before it can be dated a year
// earlier).
inline constexpr unsigned ref_year_base = 1996;

struct LogImage {
    std::uint8_t bytes[image_size];
};

// The header's date bytes as stored; the year they stand for is ref_year_base + ref_year.
struct ReferenceDate {
    std::uint8_t ref_day;
    std::uint8_t ref_month;
    std::uint8_t ref_year;
};

struct RingPosition {
    std::uint8_t page;    // 1 to 7
    std::uint16_t offset; // 0 to 500 in steps of 10

    friend constexpr bool operator==(RingPosition, RingPosition) = default;
};

struct LogHeader {
    ReferenceDate date;
    std::uint16_t head_offset; // only the in-page bits
    std::uint8_t head_page;    // only the page bits
};

struct LogEntry {
    std::uint8_t level;
    std::uint8_t second;
    std::uint16_t stamp;
    std::uint8_t code[code_size];
    std::uint8_t code_tail;
};

// Whether the image starts with the log's magic, which tells this format from any other file.
bool has_magic(const LogImage& image);
LogHeader log_header(const LogImage& image);
RingPosition ring_head(const LogHeader& header);
bool is_valid_position(RingPosition position);
LogEntry log_entry(const LogImage& image, RingPosition position);

constexpr unsigned entry_day(const LogEntry& entry) {
    return entry.stamp >> 11;
}
constexpr unsigned entry_hour(const LogEntry& entry) {
    return (entry.stamp >> 6) & 0x1Fu;
}
constexpr unsigned entry_minute(const LogEntry& entry) {
    return entry.stamp & 0x3Fu;
}

constexpr RingPosition next(RingPosition position) {
    if (position.offset < last_slot_offset)
        return {position.page, static_cast<std::uint16_t>(position.offset + entry_size)};
    const std::uint8_t page = position.page == last_page ? first_page : position.page + 1;
    return {page, 0};
}

constexpr RingPosition previous(RingPosition position) {
    if (position.offset != 0)
        return {position.page, static_cast<std::uint16_t>(position.offset - entry_size)};
    const std::uint8_t page = position.page <= first_page ? last_page : position.page - 1;
    return {page, last_slot_offset};
}
