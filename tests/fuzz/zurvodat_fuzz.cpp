// The converter against arbitrary runs: a command line, a folder and zurvo.dat's bytes, all
// chosen by the input (fuzz_input.h). The real program runs in-process over memory, and
// whatever it prints must be what a sound run can print on the path the run takes. A violation
// aborts, so libFuzzer keeps the input. The replay driver runs the same checks on stored inputs.
#include "app/usage_text.h"
#include "fuzz/fuzz_input.h"
#include "log/log_image.h"
#include "memory/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char line_end[] = "\r\n";
constexpr const char* refusals[] = {"zurvo.dat: too short", "zurvo.dat: file version",
                                    "zurvo.dat: bad ring head"};
constexpr const char no_file[] = "zurvo.dat: No such file or directory\r\n";
constexpr const char several_cases[] = "zurvo.dat: found in several letter cases\r\n";
constexpr const char carriage_return = '\r';

[[noreturn]] void violated(const char* rule, std::string_view detail = {}) {
    std::fprintf(stderr, "zurvodat_fuzz: %s: [%.*s]\n", rule, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

void expect(bool holds, const char* rule, std::string_view detail = {}) {
    if (!holds)
        violated(rule, detail);
}

struct Range {
    unsigned low;
    unsigned high;
    bool holds(unsigned value) const { return value >= low && value <= high; }
};

// What each field of a row can hold: the year is 1996 plus a byte, less one for an entry of
// the December before; the month is a byte, less one; the day, hour and minute are bit fields.
constexpr Range years{1995, 2251};
constexpr Range months{0, 255};
constexpr Range days{1, 31};
constexpr Range hours{0, 31};
constexpr Range minutes{0, 63};
constexpr Range bytes{0, 255};
constexpr Range code_tails{0, 255 * 4};
constexpr Range coded_levels{9, 255};

// A row is sound when its fields lie in their ranges and the row's defining formats, given
// those fields, write exactly the row. The parse may be lenient: anything it misreads can't
// come out of the formats byte for byte. Its widths are the widest a sound field can be, so
// no number it reads can overflow.
bool is_sound_row(const std::string& row) {
    unsigned year, month, day, hour, minute, second;
    int date_end = -1;
    // NOLINTNEXTLINE(cert-err34-c): a misread field can't survive the comparison below
    if (std::sscanf(row.c_str(), "%4u/%3u/%2u %2u:%2u:%3u,%n", &year, &month, &day, &hour, &minute,
                    &second, &date_end) != 6 ||
        date_end < 0)
        return false;
    if (!years.holds(year) || !months.holds(month) || !days.holds(day) || !hours.holds(hour) ||
        !minutes.holds(minute) || !bytes.holds(second))
        return false;
    char rendered[96];
    const int date_length =
        std::snprintf(rendered, sizeof rendered, "%04u/%02u/%02u %02u:%02u:%02u,", year, month, day,
                      hour, minute, second);
    const char* const rest = row.c_str() + date_end;
    unsigned code[5], tail, level;
    // NOLINTNEXTLINE(cert-err34-c)
    if (std::sscanf(rest, "\"%2x%2x%2x%2x%2x%3x\",%3u", &code[0], &code[1], &code[2], &code[3],
                    &code[4], &tail, &level) == 7) {
        if (!code_tails.holds(tail) || tail % 4 != 0 || !coded_levels.holds(level))
            return false;
        std::snprintf(rendered + date_length, sizeof rendered - date_length,
                      "\"%02X%02X%02X%02X%02X%X\",%2u\r\n", code[0], code[1], code[2], code[3],
                      code[4], tail, level);
    } else {
        std::snprintf(rendered + date_length, sizeof rendered - date_length,
                      "\"           \", 0\r\n");
    }
    return row == rendered;
}

void check_rows(const std::string& out) {
    std::size_t rows = 0;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find(line_end, start);
        expect(end != std::string::npos, "output ends inside a row", out.substr(start));
        const std::string row = out.substr(start, end + 2 - start);
        expect(is_sound_row(row), "row outside the row grammar", row);
        ++rows;
        start = end + 2;
    }
    expect(rows <= ring_slots, "more rows than the ring has slots");
}

bool is_refusal(const std::string& err) {
    for (const char* refusal : refusals)
        if (err == refusal)
            return true;
    return false;
}

memory_platform::RunInput input_of(const fuzz_input::Run& run, std::vector<std::uint8_t> file) {
    memory_platform::RunInput input;
    input.keys.assign(run.rest.begin(), run.rest.end());
    input.screen_takes_utf8 = run.utf8_screen;
    input.names = fuzz_input::names_in(run.folder);
    if (!input.names.empty())
        input.file = std::move(file);
    return input;
}

// The walk must end, and so must the wait; a run that doesn't is caught by libFuzzer's -timeout.
memory_platform::RunResult run_with(const fuzz_input::Run& run, std::vector<std::uint8_t> file) {
    std::vector<std::string> arguments{"zurvodat"};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    return memory_platform::run(arguments, input_of(run, std::move(file)));
}

bool same(const memory_platform::RunResult& a, const memory_platform::RunResult& b) {
    return a.status == b.status && a.out == b.out && a.err == b.err;
}

// Nothing after byte 4095 may matter: neither cutting it off nor changing it, nor adding to it.
void check_tail_ignored(const fuzz_input::Run& run, const memory_platform::RunResult& result) {
    const std::vector<std::uint8_t>& file = run.rest;
    expect(same(run_with(run, {file.begin(), file.begin() + image_size}), result),
           "cutting the bytes after 4095 changed the result");
    std::vector<std::uint8_t> other = file;
    for (std::size_t i = image_size; i < other.size(); ++i)
        other[i] = static_cast<std::uint8_t>(~other[i]);
    other.push_back(0x5A);
    expect(same(run_with(run, std::move(other)), result),
           "other bytes after 4095 changed the result");
}

void check_conversion(const fuzz_input::Run& run, const memory_platform::RunResult& result) {
    const std::size_t size = run.rest.size();
    if (result.status == 0) {
        expect(size >= image_size, "a file shorter than 4096 bytes was converted");
        expect(result.err.empty(), "a conversion wrote to stderr", result.err);
        check_rows(result.out);
    } else {
        expect(result.status == 1, "exit status other than 0 or 1");
        expect(result.out.empty(), "a refused file gave output", result.out);
        expect(is_refusal(result.err), "refused without one of the refusals", result.err);
    }
    if (size >= image_size)
        check_tail_ignored(run, result);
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

std::string with_crlf(const char* text) {
    std::string out;
    for (; *text != '\0'; ++text)
        out += *text == '\n' ? std::string(line_end) : std::string(1, *text);
    return out;
}

// The screen in the form asked for, then the wait: keys up to the first Enter, or all of them.
void check_usage(const fuzz_input::Run& run, const memory_platform::RunResult& result) {
    const std::string screen =
        with_crlf(run.utf8_screen ? usage::utf8 : usage::shift_jis) + usage::prompt + line_end;
    expect(result.status == 1, "the usage screen ended with a status other than 1");
    expect(result.out.empty(), "the usage screen wrote to stdout", result.out);
    expect(result.err == screen, "the usage screen's text", result.err);
    expect(result.file_reads == 0, "the usage screen read the file");
    const auto enter = std::find(run.rest.begin(), run.rest.end(), carriage_return);
    const auto keys = enter == run.rest.end() ? run.rest.size() : enter - run.rest.begin() + 1;
    expect(static_cast<std::size_t>(result.keys_read) == keys,
           "keys read past Enter or short of it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_input::Run run = fuzz_input::decode(data, size);
    const memory_platform::RunResult result = run_with(run, run.rest);
    if (!is_conversion(run.arguments)) {
        check_usage(run, result);
        return 0;
    }
    switch (run.folder) {
    case fuzz_input::Folder::no_file:
    case fuzz_input::Folder::another_name:
        expect(result.status == 1 && result.out.empty() && result.err == no_file,
               "a missing file not told as missing", result.err);
        break;
    case fuzz_input::Folder::several_cases:
        expect(result.status == 1 && result.out.empty() && result.err == several_cases,
               "several letter cases not refused", result.err);
        break;
    default:
        check_conversion(run, result);
    }
    return 0;
}
