// The log file read into an image: opened read-only, its bytes 0 to 4095 read, checked and
// closed again. What a failure means to the user is the front end's to say.
#pragma once

#include "log/log_image.h"
#include "platform/services.h"

enum class LoadOutcome : unsigned char {
    loaded,                  // the image is whole, with its ring head sound
    system_error,            // opening or reading failed; the reason is in error
    in_several_letter_cases, // no entry of the name itself, but more than one in another case
    error_is_the_log,        // standard error writes into the log
    output_is_the_log,       // standard output writes into the log
    too_short,
    unknown_version, // the magic is missing
    bad_ring_head,
};

struct LoadResult {
    LoadOutcome outcome;
    services::Error error; // for system_error
};

// Fills image from the log file in the current directory; the file is closed again whatever
// the outcome.
LoadResult load_log(LogImage& image);
