/*
 * Builds the table of end-to-end cases, each with its input bytes, keys and the exact output,
 * error text and status expected. The logs and their expected rows both come from the fixture
 * library, given the same header and entries, so a case changes its input and its expectation
 * together. The usage text is kept here in UTF-8, given CR LF line ends and turned into CP932 by
 * an outside iconv. The table is built afresh on each request, and a lookup by name builds it
 * whole, iconv run included.
 */
#include "e2e/cases.h"

#include "fixture/log_fixture.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

// One element for each line, without its line end; an empty string is a blank line. The usage
// cases compare byte for byte, so a change to the program's wording has to be made here too.
constexpr const char* usage_lines[] = {
    "zurvodat - zurvo.dat コンバートプログラム",
    "",
    " 1. zurvo エアチェックプログラムで作られる telk.dat ファイルを、",
    "    TELKステーションを利用しPCへアップロードします。",
    " 2. MSDOSプロンプトからそのディレクトリに移動し、",
    "    zurvodat -c と起動すると、リストデータがCSV形式で画面に出力されます。",
    "    必要に応じてリダイレクトしてファイルに保存してください。",
    "  注) ファイルには年月が記録されていないため、途中で日付変更を行った場合",
    "      出力日付がおかしくなります。",
    "      最大記録長は357行です。",
    "",
};

// Goes through a temporary file because popen gives a pipe in one direction only: iconv reads the
// file, and its output comes back through the pipe.
std::string to_cp932(const std::string& utf8) {
    char path[] = "/tmp/zurvodat-usage-XXXXXX";
    // mkstemp writes the name it chose over the X's in path, which is why path is a writable
    // array.
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("mkstemp");
    std::FILE* const file = fdopen(fd, "w");
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    // Flushes the text before iconv opens the file, and closes fd along with the stream.
    std::fclose(file);
    // A fixed command on a name from mkstemp: nothing for a shell to misread.
    std::FILE* const pipe = popen( // NOLINT(cert-env33-c)
        ("iconv -f UTF-8 -t CP932 " + std::string(path)).c_str(), "r");
    std::string converted;
    std::array<char, 512> chunk;
    // A two-byte character may be split between two chunks; the bytes are appended in order, so it
    // comes out whole.
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        converted.append(chunk.data(), n);
    // pclose waits for iconv to end, so the file can go after it; removing it before the status
    // check leaves none behind when this throws.
    const int status = pclose(pipe);
    std::remove(path);
    if (status != 0)
        throw std::runtime_error("iconv failed");
    return converted;
}

// Expects bare line feeds: "a\nb" becomes "a\r\nb", but a line end that is already CR LF would get
// a second CR.
std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

const fixture::Header sample_header{15, 3, 1, {7, 480}};

// Wraps from page 7 to page 1, holds entries without a code and one from the previous month.
std::vector<fixture::Entry> sample_entries() {
    std::vector<fixture::Entry> entries;
    const std::uint8_t days[] = {15, 15, 14, 10, 3, 28, 20, 0};
    // sizeof counts the elements here only because each is one byte. For i = 4 the entry is on day
    // 3 at 12:20:28, with level 16, last code byte 0x8D and code tail 12.
    for (std::size_t i = 0; i < sizeof days; ++i) {
        fixture::Entry entry = fixture::on_day(days[i]);
        entry.hour = static_cast<std::uint8_t>(8 + i);
        entry.minute = static_cast<std::uint8_t>(5 * i);
        entry.second = static_cast<std::uint8_t>(7 * i);
        entry.level = static_cast<std::uint8_t>(i % 2 == 0 ? 12 + i : 8);
        entry.code = {0x01, 0x23, 0x45, 0x67, static_cast<std::uint8_t>(0x89 + i)};
        entry.code_tail = static_cast<std::uint8_t>(3 * i);
        entries.push_back(entry);
    }
    return entries;
}

// Level and code are the same for every reading, so the rows of a log built from these differ only
// in their time.
fixture::Entry reading_at(std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                          std::uint8_t second) {
    fixture::Entry entry = fixture::on_day(day);
    entry.hour = hour;
    entry.minute = minute;
    entry.second = second;
    entry.level = 40;
    entry.code = {0x12, 0x34, 0x56, 0x78, 0x9A};
    entry.code_tail = 1;
    return entry;
}

// Logs whose rows print as no calendar time, at every width a field can take, or step back in
// time: what a reader of the rows (the page, a spreadsheet) must take as printed.
std::vector<Case> unusual_time_cases() {
    struct Unusual {
        const char* name;
        fixture::Header header;
        std::vector<fixture::Entry> newest_first;
    };
    const Unusual logs[] = {
        {"convert_wide_time_fields",
         {30, 2, 2, {3, 100}},
         {reading_at(30, 10, 0, 0), reading_at(14, 31, 5, 6), reading_at(14, 9, 63, 6),
          reading_at(14, 9, 5, 200), reading_at(1, 0, 0, 59)}},
        {"convert_month_0", {15, 0, 2, {1, 0}}, {reading_at(10, 8, 0, 0), reading_at(20, 8, 0, 0)}},
        {"convert_month_13", {15, 13, 2, {1, 0}}, {reading_at(10, 8, 0, 0)}},
        {"convert_month_255", {15, 255, 2, {1, 0}}, {reading_at(10, 8, 0, 0)}},
        // Nothing is later than the 31st, so the month before is dated into this one.
        {"convert_upload_on_the_31st",
         {31, 3, 2, {5, 250}},
         {reading_at(5, 12, 0, 0), reading_at(3, 12, 0, 0), reading_at(1, 12, 0, 0),
          reading_at(30, 12, 0, 0), reading_at(28, 12, 0, 0)}},
    };
    std::vector<Case> list;
    // Odd times are no error: each of these logs must convert with status 0 and nothing on
    // standard error.
    for (const Unusual& log : logs)
        list.push_back({log.name, {"-c"}, fixture::make_log(log.header, log.newest_first), "",
                        fixture::expected_rows(log.header, log.newest_first), "", 0});
    return list;
}

std::vector<std::uint8_t> bytes_of(std::size_t size, std::uint8_t value) {
    // Parentheses ask for size copies of value; braces would mean a list of two elements.
    return std::vector<std::uint8_t>(size, value);
}

// Works on its own copy, so the caller's log stays as it was. The length is kept too, and a file
// shorter than four bytes is overwritten only as far as it goes; magic needs four characters.
std::vector<std::uint8_t> with_magic(std::vector<std::uint8_t> file, const char* magic) {
    for (std::size_t i = 0; i < 4 && i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(magic[i]);
    return file;
}

} // namespace

std::string usage_screen() {
    return to_cp932(usage_screen_in_utf8());
}

std::string usage_screen_in_utf8() {
    std::string text;
    for (const char* line : usage_lines)
        text += std::string(line) + "\n";
    // The prompt brings its own CR LF and so is added after crlf, which would make it CR CR LF.
    return crlf(text) + "[Hit RET key to quit]\r\n";
}

std::vector<Case> cases() {
    const std::vector<std::uint8_t> sample = fixture::make_log(sample_header, sample_entries());
    const std::string sample_rows = fixture::expected_rows(sample_header, sample_entries(), 6);
    const std::string usage = usage_screen();
    // This message ends with CR LF, while the messages about a file's contents in the table below
    // have no line end.
    const std::string no_file = "zurvo.dat: No such file or directory\r\n";

    std::vector<std::uint8_t> longer = sample;
    longer.resize(image_size + 3000, 0xFF);

    // 0xFE spares bit 0 of byte 41, the ninth offset bit, and 0xE3 (1110 0011) spares bits 2 to 4
    // of byte 43. The head itself is unchanged, so the rows must be the sample's.
    std::vector<std::uint8_t> stray_bits = sample;
    stray_bits[41] |= 0xFE; // above the nine offset bits of the head word
    stray_bits[43] |= 0xE3; // around the three page bits

    const fixture::Header full_header{28, 2, 3, {4, 250}};
    const std::vector<fixture::Entry> full = fixture::full_ring(full_header);

    // Only the head differs from the log of convert_empty_ring, which converts with status 0, so
    // the head alone must cause the error.
    auto bad_head = [&](std::uint8_t page, std::uint16_t offset) {
        fixture::Header header = sample_header;
        header.head = {page, offset};
        return fixture::make_log(header, {});
    };

    // The broken files also fix the order of the checks. 100 bytes of 'm' are too short although
    // the magic is wrong too, so the header's length comes first; 1000 bytes of 'x' are a wrong
    // version although the pages are incomplete, so the magic comes before the pages' length.
    std::vector<Case> list = {
        {"convert_dash_c", {"-c"}, sample, "", sample_rows, "", 0},
        {"convert_dash_upper_c", {"-C"}, sample, "", sample_rows, "", 0},
        {"convert_slash_c", {"/c"}, sample, "", sample_rows, "", 0},
        {"convert_slash_upper_c", {"/C"}, sample, "", sample_rows, "", 0},
        {"convert_ignores_bytes_after_4095", {"-c"}, longer, "", sample_rows, "", 0},
        {"convert_ignores_stray_head_bits", {"-c"}, stray_bits, "", sample_rows, "", 0},
        {"convert_full_ring",
         {"-c"},
         fixture::make_log(full_header, full),
         "",
         fixture::expected_rows(full_header, full),
         "",
         0},
        {"convert_empty_ring", {"-c"}, fixture::make_log(sample_header, {}), "", "", "", 0},
        {"usage_without_arguments", {}, sample, "x y\r", "", usage, 1},
        {"usage_for_two_arguments", {"-c", "x"}, sample, "\r", "", usage, 1},
        {"usage_for_switch_with_more", {"-cx"}, sample, "\r", "", usage, 1},
        {"usage_for_bare_letter", {"c"}, sample, "\r", "", usage, 1},
        {"usage_for_other_letter", {"-d"}, sample, "\r", "", usage, 1},
        {"usage_ends_with_input", {}, std::nullopt, "no return key", "", usage, 1},
        {"no_file", {"-c"}, std::nullopt, "", "", no_file, 1},
        {"empty_file", {"-c"}, bytes_of(0, 0), "", "", "zurvo.dat: too short", 1},
        {"short_header", {"-c"}, bytes_of(100, 'm'), "", "", "zurvo.dat: too short", 1},
        {"short_header_with_magic",
         {"-c"},
         with_magic(bytes_of(511, 0), "mofR"),
         "",
         "",
         "zurvo.dat: too short",
         1},
        {"foreign_file", {"-c"}, bytes_of(1000, 'x'), "", "", "zurvo.dat: file version", 1},
        {"magic_in_upper_case",
         {"-c"},
         with_magic(sample, "MOFR"),
         "",
         "",
         "zurvo.dat: file version",
         1},
        {"short_pages",
         {"-c"},
         std::vector<std::uint8_t>(sample.begin(), sample.end() - 1),
         "",
         "",
         "zurvo.dat: too short",
         1},
        {"head_on_header_page", {"-c"}, bad_head(0, 0), "", "", "zurvo.dat: bad ring head", 1},
        {"head_past_last_slot", {"-c"}, bad_head(7, 510), "", "", "zurvo.dat: bad ring head", 1},
        {"head_between_slots", {"-c"}, bad_head(2, 255), "", "", "zurvo.dat: bad ring head", 1},
    };
    // The temporary vector lives until the loop ends, so its cases can be moved out instead of
    // copied.
    for (Case& unusual : unusual_time_cases())
        list.push_back(std::move(unusual));
    return list;
}

// Returns a copy, since the table is gone once the loop is left. Names should be unique: of two
// equal ones, only the first is found.
Case case_named(const std::string& name) {
    for (const Case& c : cases())
        if (c.name == name)
            return c;
    throw std::invalid_argument("no end-to-end case named " + name);
}

} // namespace e2e
