#include "app/report.h"

#include "text/text_stream.h"

namespace app {

void end_run(int status) {
    text::flush(text::standard_output);
    text::flush(text::standard_error);
    services::exit_process(status);
}

void fail(Subject subject, Reason reason) {
    text::put_text(text::standard_error, subject_text(subject));
    text::put_text(text::standard_error, ": ");
    text::put_text(text::standard_error, reason.text);
    if (reason.line_end == LineEnd::with)
        text::put_char(text::standard_error, '\n');
    end_run(services::exit_failure);
}

// Every row has been attempted by now; a full disk or a closed output must still not pass for
// success, so the first write failure is told and the status says so.
void finish_conversion() {
    text::TextStream& out = text::standard_output;
    text::flush(out);
    if (out.failed)
        fail(Subject::standard_output, system_reason(out.reason));
    end_run(services::exit_success);
}

} // namespace app
