// Buffered text output for standard output and standard error. Every line feed put here
// leaves as CR LF, on every platform, so the services layer below writes bytes untouched.
#pragma once

#include "platform/services.h"

#include <cstddef>

namespace text {

struct TextStream {
    services::Channel channel;
    char* buffer;
    std::size_t capacity;
    std::size_t used;
    bool failed;            // sticky: some write of this stream has failed
    services::Error reason; // the first failure's error number
};

extern TextStream standard_output;
extern TextStream standard_error;

void put_char(TextStream& stream, char c);
void put_text(TextStream& stream, const char* text);
void put_decimal(TextStream& stream, unsigned value, unsigned width, char fill);
void put_hex(TextStream& stream, unsigned value, unsigned width);

// Hands what is buffered to the services layer; a failure only marks the stream.
void flush(TextStream& stream);

// Flushes both streams and ends the process.
[[noreturn]] void end_process(int status);

} // namespace text
