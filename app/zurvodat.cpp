#include "app/zurvodat.h"

#include "app/usage_text.h"
#include "log/log_image.h"
#include "log/log_walk.h"
#include "platform/services.h"
#include "text/ascii.h"
#include "text/text_stream.h"

namespace {

constexpr char carriage_return = 13;

bool is_convert_switch(const char* argument) {
    return (argument[0] == '-' || argument[0] == '/') && text::ascii_lower(argument[1]) == 'c' &&
           argument[2] == '\0';
}

// A failed write has ended the run already; what is left is what the system tells only once
// the file is closed, which must not pass for success either.
[[noreturn]] void finish_conversion(text::TextStream& out) {
    text::flush(out);
    services::Error error = 0;
    if (!services::close_output(error))
        text::fail("stdout", services::error_text(error), text::LineEnd::with);
    text::end_process(services::exit_success);
}

[[noreturn]] void show_usage() {
    const bool utf8 = services::screen_form() == services::ScreenForm::utf8;
    text::put_text(text::standard_error, utf8 ? usage::utf8 : usage::shift_jis);
    text::put_text(text::standard_error, usage::prompt);
    text::flush(text::standard_error);
    // End of input ends the wait too; otherwise a closed input would keep it waiting for ever.
    int key = services::read_key();
    while (key >= 0 && key != carriage_return)
        key = services::read_key();
    text::put_char(text::standard_error, '\n');
    text::end_process(services::exit_failure);
}

} // namespace

void zurvodat(int argc, const char* const argv[]) {
    if (argc != 2 || !is_convert_switch(argv[1]))
        show_usage();
    const LogImage& image = load_log();
    print_entries(image, count_entries(image), text::standard_output);
    finish_conversion(text::standard_output);
}
