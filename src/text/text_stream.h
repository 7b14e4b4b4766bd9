// Buffered text output for standard output and standard error. Every line feed put here
// leaves as CR LF, on every platform, so the services layer below writes bytes untouched.
#pragma once

#include "platform/services.h"

#include <cstddef>

namespace text {

struct TextStream {
    services::Channel channel;
    char* buffer;           // capacity + direct_write_room bytes
    std::size_t capacity;   // the block handed on whenever it is full
    std::size_t used;       // below capacity between calls
    bool failed;            // sticky: a write has failed, and nothing more is written
    services::Error reason; // the first failure's error number
};

extern TextStream standard_output;
extern TextStream standard_error;

// A row is written straight into the buffer, with one check at its end instead of one per
// character: direct_write_start gives the place, at most direct_write_room bytes go there, and
// direct_write_end takes the end. Blocks still leave whole, as byte by byte.
inline constexpr std::size_t direct_write_room = 64;

inline char* direct_write_start(const TextStream& stream) {
    return stream.buffer + stream.used;
}

// A direct write that ends here or past it fills the block.
inline const char* block_end(const TextStream& stream) {
    return stream.buffer + stream.capacity;
}

// Writes out the full block and keeps what a direct write put past it.
void write_out_full_block(TextStream& stream);

inline void direct_write_end(TextStream& stream, const char* end) {
    stream.used = static_cast<std::size_t>(end - stream.buffer);
    if (stream.used >= stream.capacity)
        write_out_full_block(stream);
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

} // namespace text
