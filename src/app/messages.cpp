#include "app/messages.h"

namespace app {

namespace {

constexpr const char* subject_texts[] = {log_file_name, "stdout"};

struct LoadVerdict {
    LoadOutcome outcome;
    Reason reason;
};

// The converter's own verdicts on the file. The oldest end with no line end, as the tool's users
// have always seen them; the newer ones end with one, like the system's reasons.
constexpr LoadVerdict load_verdicts[] = {
    {LoadOutcome::in_several_letter_cases, {"found in several letter cases", LineEnd::with}},
    // A message written onto the log would destroy it as surely as rows.
    {LoadOutcome::error_is_the_log, {nullptr, LineEnd::without}},
    {LoadOutcome::output_is_the_log, {"standard output is the log itself", LineEnd::with}},
    {LoadOutcome::too_short, {"too short", LineEnd::without}},
    {LoadOutcome::unknown_version, {"file version", LineEnd::without}},
    {LoadOutcome::bad_ring_head, {"bad ring head", LineEnd::without}},
};

} // namespace

const char* subject_text(Subject subject) {
    return subject_texts[static_cast<unsigned>(subject)];
}

Reason system_reason(services::Error error) {
    return {services::error_text(error), LineEnd::with};
}

Reason load_failure_reason(LoadResult result) {
    for (const LoadVerdict& verdict : load_verdicts)
        if (verdict.outcome == result.outcome)
            return verdict.reason;
    return system_reason(result.error);
}

} // namespace app
