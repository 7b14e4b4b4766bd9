#include "app/report.h"

#include "text/text_stream.h"

namespace app {

void end_run(int status) {
    text::flush(text::standard_output);
    text::flush(text::standard_error);
    services::exit_process(status);
}

void fail(Subject subject, Reason reason) {
    if (reason.text == nullptr)
        end_run(services::exit_failure);
    text::put_text(text::standard_error, subject_text(subject));
    text::put_text(text::standard_error, ": ");
    text::put_text(text::standard_error, reason.text);
    if (reason.line_end == LineEnd::with)
        text::put_char(text::standard_error, '\n');
    end_run(services::exit_failure);
}

// A full disk or a closed output must not pass for success, nor what the system tells only once
// the file is closed; the first failure is the one told.
void finish_conversion() {
    text::TextStream& out = text::standard_output;
    text::flush(out);
    if (out.failed)
        fail(Subject::standard_output, system_reason(out.reason));
    services::Error error = 0;
    if (!services::close_output(error))
        fail(Subject::standard_output, system_reason(error));
    end_run(services::exit_success);
}

} // namespace app
