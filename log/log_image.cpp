#include "log/log_image.h"

#include "platform/services.h"
#include "text/text_stream.h"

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

// The one image of the run: filled by load_log, only read after it.
LogImage log_image;

std::uint16_t word_at(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The converter's own verdicts on the file end with no line end, as users of the tool have
// always seen them.
[[noreturn]] void refuse(const char* verdict) {
    text::fail(log_file_name, verdict, text::LineEnd::without);
}

// The system's reasons end with a line end.
[[noreturn]] void fail_with_reason(services::Error error) {
    text::fail(log_file_name, services::error_text(error), text::LineEnd::with);
}

// A short file is refused; a failed read is not shortness and is told with its reason.
void read_exactly(int handle, std::uint8_t* into, std::size_t size) {
    services::Error error = 0;
    const long got = services::read_file(handle, into, size, error);
    if (got < 0)
        fail_with_reason(error);
    if (static_cast<std::size_t>(got) < size)
        refuse("too short");
}

bool has_magic(const LogImage& image) {
    for (std::size_t i = 0; i < sizeof log_magic; ++i)
        if (image.bytes[i] != log_magic[i])
            return false;
    return true;
}

} // namespace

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

LogEntry log_entry(const LogImage& image, RingPosition position) {
    const std::uint8_t* const b = image.bytes + position.page * block_size + position.offset;
    return {b[entry_level_at],
            b[entry_second_at],
            word_at(b + entry_stamp_at),
            {b[entry_code_at], b[entry_code_at + 1], b[entry_code_at + 2], b[entry_code_at + 3],
             b[entry_code_at + 4]},
            b[entry_code_tail_at]};
}

const LogImage& load_log() {
    services::Error error = 0;
    const int handle = services::open_file(log_file_name, error);
    if (handle < 0)
        fail_with_reason(error);
    // A message written onto the log would destroy it as surely as rows: nothing is said.
    if (services::is_output(handle, services::Channel::error))
        text::end_process(services::exit_failure);
    // Rows written onto the log would destroy what they are read from.
    if (services::is_output(handle, services::Channel::output))
        text::fail(log_file_name, "standard output is the log itself", text::LineEnd::with);
    read_exactly(handle, log_image.bytes, block_size);
    if (!has_magic(log_image))
        refuse("file version");
    read_exactly(handle, log_image.bytes + block_size, image_size - block_size);
    services::close_file(handle);
    // The walk relies on a head inside the ring: page 0 is the header, and a head past the
    // last slot or between slots would read outside the image or never come round again.
    if (!is_valid_position(ring_head(log_header(log_image))))
        refuse("bad ring head");
    return log_image;
}
