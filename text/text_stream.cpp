#include "text/text_stream.h"

#include "text/number_format.h"

namespace text {

namespace {

// Output leaves in blocks of this size, the unit a disk or a pipe takes best.
constexpr std::size_t output_buffer_size = 4096;
// Large enough for the whole usage screen in one write.
constexpr std::size_t error_buffer_size = 1024;

char output_buffer[output_buffer_size];
char error_buffer[error_buffer_size];

void put_raw(TextStream& stream, char c) {
    if (stream.used == stream.capacity)
        flush(stream);
    stream.buffer[stream.used++] = c;
}

} // namespace

TextStream standard_output{
    services::Channel::output, output_buffer, output_buffer_size, 0, false, 0};
TextStream standard_error{services::Channel::error, error_buffer, error_buffer_size, 0, false, 0};

void put_char(TextStream& stream, char c) {
    if (c == '\n')
        put_raw(stream, '\r');
    put_raw(stream, c);
}

void put_text(TextStream& stream, const char* text) {
    while (*text != '\0')
        put_char(stream, *text++);
}

void put_decimal(TextStream& stream, unsigned value, unsigned width, char fill) {
    char digits[max_digits];
    const char* const end = format_decimal(digits, value, width, fill);
    for (const char* c = digits; c != end; ++c)
        put_raw(stream, *c);
}

void put_hex(TextStream& stream, unsigned value, unsigned width) {
    char digits[max_digits];
    const char* const end = format_hex(digits, value, width);
    for (const char* c = digits; c != end; ++c)
        put_raw(stream, *c);
}

void flush(TextStream& stream) {
    if (stream.used == 0)
        return;
    services::Error error = 0;
    if (!services::write_channel(stream.channel, stream.buffer, stream.used, error) &&
        !stream.failed) {
        stream.failed = true;
        stream.reason = error;
    }
    stream.used = 0;
}

void end_process(int status) {
    flush(standard_output);
    flush(standard_error);
    services::exit_process(status);
}

} // namespace text
