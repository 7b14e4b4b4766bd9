// The converter against arbitrary runs: a command line, a folder, zurvo.dat's bytes and a
// failure of standard output, all chosen by the input (fuzz_input.h). The real program runs
// in-process over memory, and its status, standard output and standard error must be, byte for
// byte, what a model of the run built apart from the converter says: the fixture reads the image
// back with the layout's own arithmetic, picks the entries that can be dated and writes their
// rows with the C library's printf. A violation aborts, so libFuzzer keeps the input. The
// replay driver runs the same checks on stored inputs.
#include "e2e/cases.h"
#include "fixture/log_fixture.h"
#include "fuzz/fuzz_input.h"
#include "memory/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using fuzz_input::Failure;
using fuzz_input::Folder;

constexpr const char magic[] = "mofR";
constexpr std::size_t magic_size = sizeof magic - 1;
constexpr std::size_t header_size = 512;
constexpr std::size_t whole_image = 4096;
constexpr char carriage_return = '\r';
// The messages, as the users read them; the oldest three have no line end.
constexpr const char too_short[] = "zurvo.dat: too short";
constexpr const char file_version[] = "zurvo.dat: file version";
constexpr const char bad_ring_head[] = "zurvo.dat: bad ring head";
constexpr const char no_file[] = "zurvo.dat: No such file or directory\r\n";
constexpr const char several_cases[] = "zurvo.dat: found in several letter cases\r\n";
constexpr const char read_failed[] = "zurvo.dat: Input/output error\r\n";
constexpr const char output_is_the_log[] = "zurvo.dat: standard output is the log itself\r\n";
constexpr const char write_failed[] = "stdout: Input/output error\r\n";
constexpr const char disk_full[] = "stdout: No space left on device\r\n";
// What the model shows of a text around the first byte where two differ.
constexpr std::size_t shown_around = 80;

[[noreturn]] void violated(const char* rule, std::string_view detail = {}) {
    std::fprintf(stderr, "zurvodat_fuzz: %s: [%.*s]\n", rule, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

void expect(bool holds, const char* rule, std::string_view detail = {}) {
    if (!holds)
        violated(rule, detail);
}

// A text must be the model's, byte for byte; a difference is shown where it starts.
void expect_text(const std::string& got, const std::string& wanted, const char* rule) {
    if (got == wanted)
        return;
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin());
    const std::size_t from = at < shown_around ? 0 : at - shown_around;
    std::fprintf(stderr, "zurvodat_fuzz: %s: at byte %zu of %zu (the model's: %zu)\n", rule, at,
                 got.size(), wanted.size());
    std::fprintf(stderr, "  got:    [%s]\n  wanted: [%s]\n",
                 got.substr(from, 2 * shown_around).c_str(),
                 wanted.substr(from, 2 * shown_around).c_str());
    std::abort();
}

// What a run must give.
struct Expected {
    int status;
    std::string out;
    std::string err;
};

Expected refused(const char* message) {
    return {1, "", message};
}

// The conversion of a file's bytes when standard output takes them all: the loading's checks in
// their order, then the rows of the entries that can be dated, oldest first. short_read: what a
// read that comes back short is told as.
Expected converted(const std::vector<std::uint8_t>& file, const char* short_read) {
    if (file.size() < header_size)
        return refused(short_read);
    if (!std::equal(magic, magic + magic_size, file.begin()))
        return refused(file_version);
    if (file.size() < whole_image)
        return refused(short_read);
    const fixture::ReadLog log = fixture::read_log(file);
    if (!log.head_is_sound)
        return refused(bad_ring_head);
    const std::size_t datable = fixture::datable_entries(log.header, log.newest_first);
    return {0, fixture::expected_rows(log.header, log.newest_first, datable), ""};
}

// The one switch, in the four ways it may be written.
bool is_conversion(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1)
        return false;
    for (const char* way : {"-c", "-C", "/c", "/C"})
        if (arguments[0] == way)
            return true;
    return false;
}

// Made once: the screen is built apart from the program's own text, through iconv.
const std::string& usage_screen(bool utf8) {
    static const std::string shift_jis = e2e::usage_screen();
    static const std::string in_utf8 = e2e::usage_screen_in_utf8();
    return utf8 ? in_utf8 : shift_jis;
}

// The run when standard output takes every byte.
Expected expected_run(const fuzz_input::Run& run) {
    if (!is_conversion(run.arguments))
        return {1, "", usage_screen(run.utf8_screen)};
    switch (run.folder) {
    case Folder::no_file:
        return refused(no_file);
    case Folder::read_fails:
        return converted(run.rest, read_failed);
    case Folder::several_cases:
        return refused(several_cases);
    case Folder::output_is_log:
        return refused(output_is_the_log);
    case Folder::error_is_log:
        return refused(""); // a message would be written into the log
    default:
        return converted(run.rest, too_short);
    }
}

// The byte of the output where the run's failure strikes: one past the last byte for no
// failure at all.
std::size_t failure_point(const fuzz_input::Run& run, const Expected& clean) {
    return run.point % (clean.out.size() + 1);
}

memory_platform::RunInput input_of(const fuzz_input::Run& run, std::size_t point) {
    memory_platform::RunInput input;
    input.keys.assign(run.rest.begin(), run.rest.end());
    input.screen_takes_utf8 = run.utf8_screen;
    input.names = fuzz_input::names_in(run.folder);
    if (!input.names.empty())
        input.file = run.rest;
    input.read_fails_short = run.folder == Folder::read_fails;
    input.output_is_the_log = run.folder == Folder::output_is_log;
    input.error_is_the_log = run.folder == Folder::error_is_log;
    switch (run.failure) {
    case Failure::none:
        break;
    case Failure::failed_write:
        input.write_fails_at = point;
        break;
    case Failure::full_disk:
        input.disk_room = point;
        break;
    case Failure::failed_close:
        input.close_fails = true;
        break;
    }
    return input;
}

// The walk must end, and so must the wait; a run that doesn't is caught by libFuzzer's -timeout.
memory_platform::RunResult run_program(const fuzz_input::Run& run, std::size_t point) {
    std::vector<std::string> arguments{"zurvodat"};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    return memory_platform::run(arguments, input_of(run, point));
}

void expect_run(const memory_platform::RunResult& result, const Expected& expected) {
    if (result.status != expected.status) {
        std::fprintf(stderr, "zurvodat_fuzz: status %d, the model's %d\n", result.status,
                     expected.status);
        violated("exit status", result.err);
    }
    expect_text(result.err, expected.err, "standard error");
    expect_text(result.out, expected.out, "standard output");
}

// A failed write ends the rows at the write that carried the point: what arrived is the rows'
// start, with nothing from after the hole, and the write refused is what came next.
void expect_rows_up_to_failed_write(const memory_platform::RunResult& result, const Expected& clean,
                                    std::size_t point) {
    expect(result.status == 1, "a failed write ended with a status other than 1");
    expect_text(result.err, write_failed, "standard error after a failed write");
    const std::size_t arrived = result.out.size();
    expect_text(result.out, clean.out.substr(0, arrived), "rows up to a failed write");
    expect_text(result.refused, clean.out.substr(arrived, result.refused.size()),
                "the rows of the failed write");
    expect(arrived <= point && point < arrived + result.refused.size(),
           "the failed write did not carry the failure's byte");
}

// The screen, then the wait: keys up to the first Enter, or all of them; the file unread.
void expect_usage_wait(const fuzz_input::Run& run, const memory_platform::RunResult& result) {
    expect(result.file_reads == 0, "the usage screen read the file");
    const auto enter = std::find(run.rest.begin(), run.rest.end(), carriage_return);
    const auto keys = enter == run.rest.end() ? run.rest.size() : enter - run.rest.begin() + 1;
    expect(static_cast<std::size_t>(result.keys_read) == keys,
           "keys read past Enter or short of it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_input::Run run = fuzz_input::decode(data, size);
    const Expected clean = expected_run(run);
    const std::size_t point = failure_point(run, clean);
    const memory_platform::RunResult result = run_program(run, point);
    expect(result.file_bytes_read <= whole_image, "read zurvo.dat past byte 4095");
    if (!is_conversion(run.arguments))
        expect_usage_wait(run, result);
    // Only a conversion that gets as far as its rows writes to standard output, or closes it.
    Expected expected = clean;
    if (clean.status == 0) {
        const bool strikes = point < clean.out.size();
        switch (run.failure) {
        case Failure::none:
            break;
        case Failure::failed_write:
            if (strikes) {
                expect_rows_up_to_failed_write(result, clean, point);
                return 0;
            }
            break;
        case Failure::full_disk:
            if (strikes)
                expected = {1, clean.out.substr(0, point), disk_full};
            break;
        case Failure::failed_close:
            expected = {1, clean.out, write_failed};
            break;
        }
    }
    expect_run(result, expected);
    return 0;
}
