#include "log/log_load.h"

namespace {

constexpr LoadResult loaded{LoadOutcome::loaded, 0};

// A short file is refused; a failed read is not shortness and keeps its reason.
LoadResult read_exactly(int handle, std::uint8_t* into, std::size_t size) {
    services::Error error = 0;
    const long got = services::read_file(handle, into, size, error);
    if (got < 0)
        return {LoadOutcome::system_error, error};
    if (static_cast<std::size_t>(got) < size)
        return {LoadOutcome::too_short, 0};
    return loaded;
}

// The header block is read first, so that a file of another kind is told apart by its magic
// before the rest of it is read.
LoadResult read_log(int handle, LogImage& image) {
    // Rows or a message written onto the log would destroy what they are read from.
    if (services::is_same_file(handle, services::Channel::error))
        return {LoadOutcome::error_is_the_log, 0};
    if (services::is_same_file(handle, services::Channel::output))
        return {LoadOutcome::output_is_the_log, 0};
    const LoadResult header = read_exactly(handle, image.bytes, block_size);
    if (header.outcome != LoadOutcome::loaded)
        return header;
    if (!has_magic(image))
        return {LoadOutcome::unknown_version, 0};
    return read_exactly(handle, image.bytes + block_size, image_size - block_size);
}

} // namespace

LoadResult load_log(LogImage& image) {
    const services::OpenResult file = services::open_file(log_file_name);
    switch (file.outcome) {
    case services::OpenOutcome::failed:
        return {LoadOutcome::system_error, file.error};
    case services::OpenOutcome::in_several_letter_cases:
        return {LoadOutcome::in_several_letter_cases, 0};
    case services::OpenOutcome::opened:
        break;
    }
    const LoadResult read = read_log(file.handle, image);
    services::close_file(file.handle);
    if (read.outcome != LoadOutcome::loaded)
        return read;
    // The walk relies on a head inside the ring: page 0 is the header, and a head past the
    // last slot or between slots would read outside the image or never come round again.
    if (!is_valid_position(ring_head(log_header(image))))
        return {LoadOutcome::bad_ring_head, 0};
    return loaded;
}
