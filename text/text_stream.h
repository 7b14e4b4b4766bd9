// Buffered text output for standard output and standard error. Every line feed put here
// leaves as CR LF, on every platform, so the services layer below writes bytes untouched.
#pragma once

#include "platform/services.h"

#include <cstddef>

namespace text {

struct TextStream {
    services::Channel channel;
    char* buffer;           // capacity + record_room bytes
    std::size_t capacity;   // the block handed on whenever it is full
    std::size_t used;       // below capacity between calls
    bool failed;            // sticky: a write has failed, and nothing more is written
    services::Error reason; // the first failure's error number
};

extern TextStream standard_output;
extern TextStream standard_error;

// A row is written straight into the buffer, with one check at its end instead of one per
// character: start_record gives the place, at most record_room bytes go there, and end_record
// takes the end. Blocks still leave whole, as byte by byte.
inline constexpr std::size_t record_room = 64;

inline char* start_record(const TextStream& stream) {
    return stream.buffer + stream.used;
}

// A record that ends here or past it fills the block.
inline const char* block_end(const TextStream& stream) {
    return stream.buffer + stream.capacity;
}

// Hands on the full block and keeps what a record wrote past it.
void pass_block(TextStream& stream);

inline void end_record(TextStream& stream, const char* end) {
    stream.used = static_cast<std::size_t>(end - stream.buffer);
    if (stream.used >= stream.capacity)
        pass_block(stream);
}

// The CR LF every line feed becomes.
inline char* put_line_end(char* at) {
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

// Copies text without its terminator; a line end goes in through put_line_end.
template <std::size_t size> char* copy_text(char* at, const char (&text)[size]) {
    // A copy of known size: the compiler makes it a few moves, not a loop over the characters.
    __builtin_memcpy(at, text, size - 1);
    return at + size - 1;
}

void put_char(TextStream& stream, char c);
void put_text(TextStream& stream, const char* text);

// Hands what is buffered to the services layer; a failure only marks the stream.
void flush(TextStream& stream);

// Flushes both streams and ends the process.
[[noreturn]] void end_process(int status);

enum class LineEnd { without, with };

// Every message of the program: its subject (the file, or stdout), ": " and what went wrong on
// standard error, a line end or none, and then the end of the process with status 1.
[[noreturn]] void fail(const char* subject, const char* what, LineEnd line_end);

} // namespace text
