#include "text/text_stream.h"

namespace text {

namespace {

// Output leaves in blocks of this size, the unit a disk or a pipe takes best.
constexpr std::size_t output_buffer_size = 4096;
// Large enough for the whole usage screen in one write.
constexpr std::size_t error_buffer_size = 1024;

char output_buffer[output_buffer_size + direct_write_room];
char error_buffer[error_buffer_size + direct_write_room];

// Rows after a refused block would leave a hole that looks like rows, so the first failure ends
// the writing there: the stream keeps its reason for whoever ends the run, and takes the rest
// without handing it on.
void write_out(TextStream& stream, std::size_t size) {
    if (stream.failed)
        return;
    services::Error error = 0;
    if (services::write_channel(stream.channel, stream.buffer, size, error))
        return;
    stream.failed = true;
    stream.reason = error;
}

} // namespace

TextStream standard_output{
    services::Channel::output, output_buffer, output_buffer_size, 0, false, 0};
TextStream standard_error{services::Channel::error, error_buffer, error_buffer_size, 0, false, 0};

void write_out_full_block(TextStream& stream) {
    write_out(stream, stream.capacity);
    const std::size_t overhang = stream.used - stream.capacity;
    for (std::size_t i = 0; i < overhang; ++i)
        stream.buffer[i] = stream.buffer[stream.capacity + i];
    stream.used = overhang;
}

void put_char(TextStream& stream, char c) {
    char* at = direct_write_start(stream);
    if (c == '\n')
        at = put_line_end(at);
    else
        *at++ = c;
    direct_write_end(stream, at);
}

void put_text(TextStream& stream, const char* text) {
    while (*text != '\0')
        put_char(stream, *text++);
}

void flush(TextStream& stream) {
    if (stream.used == 0)
        return;
    write_out(stream, stream.used);
    stream.used = 0;
}

} // namespace text
