// The walk over the entry ring: which entries can be dated from the reference date, and their
// rows, oldest first.
#pragma once

#include "log/log_image.h"

#include <cstdint>

namespace text {
struct TextStream;
}

struct WalkResult {
    std::int16_t count; // entries accepted, 0 to 357
    RingPosition end;   // one step past the last accepted entry in ring order
};

// Walks forward from the ring head, from newest to older entries, while they can be dated.
WalkResult count_entries(const LogImage& image);

// Walks back from where count_entries stopped and writes its entries' rows to out, the ring
// head's entry last.
void print_entries(const LogImage& image, WalkResult walk, text::TextStream& out);
