/*
 * Decodes the fixed byte layout of a log image into header, ring position and entry values,
 * keeping no state; load_log tests the magic after the first block and the ring head once the
 * whole image is in.
 */
#include "log/log_image.h"

namespace {

constexpr std::uint8_t log_magic[4] = {'m', 'o', 'f', 'R'};

constexpr std::size_t ref_day_at = 35;
constexpr std::size_t ref_month_at = 36;
constexpr std::size_t ref_year_at = 37;
constexpr std::size_t head_offset_at = 40;
constexpr std::size_t head_page_at = 43;
constexpr unsigned head_offset_mask = 0x1FF;
constexpr unsigned head_page_shift = 2;
constexpr unsigned head_page_mask = 7;

constexpr std::size_t entry_level_at = 0;
constexpr std::size_t entry_second_at = 1;
constexpr std::size_t entry_stamp_at = 2;
constexpr std::size_t entry_code_at = 4;
constexpr std::size_t entry_code_tail_at = 9;

// Takes the low byte first whatever the host's byte order, and needs no alignment: F4 01 gives
// 0x01F4, or 500.
std::uint16_t word_at(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

bool has_magic(const LogImage& image) {
    for (std::size_t i = 0; i < sizeof log_magic; ++i)
        if (image.bytes[i] != log_magic[i])
            return false;
    return true;
}

// The masks still let through page 0 and offsets up to 511, so the head needs is_valid_position
// before use.
LogHeader log_header(const LogImage& image) {
    const std::uint8_t* const b = image.bytes;
    return {{b[ref_day_at], b[ref_month_at], b[ref_year_at]},
            static_cast<std::uint16_t>(word_at(b + head_offset_at) & head_offset_mask),
            static_cast<std::uint8_t>((b[head_page_at] >> head_page_shift) & head_page_mask)};
}

RingPosition ring_head(const LogHeader& header) {
    return {header.head_page, header.head_offset};
}

bool is_valid_position(RingPosition position) {
    return position.page >= first_page && position.page <= last_page &&
           position.offset <= last_slot_offset && position.offset % entry_size == 0;
}

// Doesn't check position, which must be valid: page 7, offset 500 covers bytes 4084 to 4093, still
// inside the image's 4096.
LogEntry log_entry(const LogImage& image, RingPosition position) {
    const std::uint8_t* const b = image.bytes + position.page * block_size + position.offset;
    return {b[entry_level_at],
            b[entry_second_at],
            word_at(b + entry_stamp_at),
            {b[entry_code_at], b[entry_code_at + 1], b[entry_code_at + 2], b[entry_code_at + 3],
             b[entry_code_at + 4]},
            b[entry_code_tail_at]};
}
