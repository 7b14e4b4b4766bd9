// Every message the program writes, each a subject and a reason ("zurvo.dat: too short"). The
// usage screen, in the forms its readers take, is in usage_text.h.
#pragma once

#include "log/log_load.h"
#include "platform/services.h"

namespace app {

// What a message is about: the text before its ": ".
enum class Subject : unsigned char { log_file, standard_output };

enum class LineEnd : unsigned char { without, with };

struct Reason {
    const char* text; // none: nothing at all is said
    LineEnd line_end;
};

const char* subject_text(Subject subject);

// The system's own text for an error, with a line end.
Reason system_reason(services::Error error);

// Why the log did not load, for any outcome but loaded.
Reason load_failure_reason(LoadResult result);

} // namespace app
