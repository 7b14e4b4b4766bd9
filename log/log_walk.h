// The walk over the entry ring: which entries can be dated from the reference date, and their
// rows on standard output, oldest first.
#pragma once

#include "log/log_image.h"

#include <cstdint>

struct WalkResult {
    std::int16_t count; // entries accepted, 0 to 357
    RingPosition stop;  // one step past the last accepted entry in ring order
};

// Walks forward from the ring head of the loaded image, from newest to older entries.
WalkResult count_entries();

// Walks back from stop and writes count rows, the ring head's entry last.
void print_entries(std::int16_t count, RingPosition stop);

void print_row(const LogEntry& entry);
