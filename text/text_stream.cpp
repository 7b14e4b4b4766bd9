#include "text/text_stream.h"

namespace text {

namespace {

// Output leaves in blocks of this size, the unit a disk or a pipe takes best.
constexpr std::size_t output_buffer_size = 4096;
// Large enough for the whole usage screen in one write.
constexpr std::size_t error_buffer_size = 1024;

char output_buffer[output_buffer_size + record_room];
char error_buffer[error_buffer_size + record_room];

// Rows after a refused block would leave a hole that looks like rows, so the first failure on
// standard output ends the writing there and then; a failing standard error has no one left to
// tell and only keeps its mark.
void hand_on(TextStream& stream, std::size_t size) {
    if (stream.failed)
        return;
    services::Error error = 0;
    if (services::write_channel(stream.channel, stream.buffer, size, error))
        return;
    stream.failed = true;
    stream.reason = error;
    if (stream.channel == services::Channel::output) {
        stream.used = 0;
        fail("stdout", services::error_text(error), LineEnd::with);
    }
}

} // namespace

TextStream standard_output{
    services::Channel::output, output_buffer, output_buffer_size, 0, false, 0};
TextStream standard_error{services::Channel::error, error_buffer, error_buffer_size, 0, false, 0};

void pass_block(TextStream& stream) {
    hand_on(stream, stream.capacity);
    const std::size_t overhang = stream.used - stream.capacity;
    for (std::size_t i = 0; i < overhang; ++i)
        stream.buffer[i] = stream.buffer[stream.capacity + i];
    stream.used = overhang;
}

void put_char(TextStream& stream, char c) {
    char* at = start_record(stream);
    if (c == '\n')
        at = put_line_end(at);
    else
        *at++ = c;
    end_record(stream, at);
}

void put_text(TextStream& stream, const char* text) {
    while (*text != '\0')
        put_char(stream, *text++);
}

void flush(TextStream& stream) {
    if (stream.used == 0)
        return;
    hand_on(stream, stream.used);
    stream.used = 0;
}

void end_process(int status) {
    flush(standard_output);
    flush(standard_error);
    services::exit_process(status);
}

void fail(const char* subject, const char* what, LineEnd line_end) {
    put_text(standard_error, subject);
    put_text(standard_error, ": ");
    put_text(standard_error, what);
    if (line_end == LineEnd::with)
        put_char(standard_error, '\n');
    end_process(services::exit_failure);
}

} // namespace text
