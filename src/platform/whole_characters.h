// UTF-8 that arrives in blocks cut anywhere, turned into pieces of whole characters, for a
// system that converts each piece on its own (the Windows console takes UTF-16): a character
// that a block ends inside of waits for the rest of it, which the next block brings.
#pragma once

#include <cstddef>

namespace services {

// The bytes of a character that a block ended inside of: at most all but its last.
struct HeldBytes {
    unsigned char bytes[3];
    std::size_t size;
};

// How many of the bytes make whole characters: all of them, less a last character that they
// end inside of. A byte that can't start a character is passed on for the converter to judge.
constexpr std::size_t whole_characters(const unsigned char* from, std::size_t count) {
    constexpr std::size_t longest = 4;
    std::size_t start = count;
    while (start > 0 && count - start < longest - 1 && (from[start - 1] & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return count;
    const unsigned char lead = from[start - 1];
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return count - (start - 1) < length ? start - 1 : count;
}

struct Piece {
    std::size_t taken; // bytes of the block used: in the piece, or held for the next
    std::size_t size;  // bytes of whole characters in the piece
};

// Fills piece (room bytes, more than a character's longest) with what was held and then the
// block's bytes. Where the whole block fits, the end of a character it ends inside of is held
// for the next block; else the piece ends before it, and the rest of the block is for the next
// call.
inline Piece next_piece(HeldBytes& held, const unsigned char* from, std::size_t count,
                        unsigned char* piece, std::size_t room) {
    std::size_t size = held.size;
    for (std::size_t i = 0; i < held.size; ++i)
        piece[i] = held.bytes[i];
    held.size = 0;
    const bool block_fits = count <= room - size;
    const std::size_t taken = block_fits ? count : room - size;
    for (std::size_t i = 0; i < taken; ++i)
        piece[size++] = from[i];
    const std::size_t whole = whole_characters(piece, size);
    if (!block_fits)
        return {taken - (size - whole), whole};
    for (std::size_t i = whole; i < size; ++i)
        held.bytes[held.size++] = piece[i];
    return {taken, whole};
}

} // namespace services
