#include "app/zurvodat.h"

#include "app/report.h"
#include "app/usage_text.h"
#include "base/ascii.h"
#include "log/log_load.h"
#include "log/log_walk.h"
#include "platform/services.h"
#include "text/text_stream.h"

namespace {

constexpr char carriage_return = 13;

// The one image of the run: filled by load_log, only read after it.
LogImage log_image;

bool is_convert_switch(const char* argument) {
    return (argument[0] == '-' || argument[0] == '/') && base::ascii_lower(argument[1]) == 'c' &&
           argument[2] == '\0';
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
    app::end_run(services::exit_failure);
}

} // namespace

void zurvodat(int argc, const char* const argv[]) {
    if (argc != 2 || !is_convert_switch(argv[1]))
        show_usage();
    const LoadResult loaded = load_log(log_image);
    if (loaded.outcome != LoadOutcome::loaded)
        app::fail(app::Subject::log_file, app::load_failure_reason(loaded));
    print_entries(log_image, count_entries(log_image), text::standard_output);
    app::finish_conversion();
}
