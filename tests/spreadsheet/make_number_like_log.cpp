// Makes a zurvo.dat whose codes look like numbers to a spreadsheet: leading zeros, an E among
// digits, thirteen decimal digits; with a reading at midnight, one of the month before and
// levels of one to three digits, so that every column's import is tried.
//   make_number_like_log DIR   writes DIR/zurvo.dat
#include "fixture/files.h"
#include "fixture/log_fixture.h"

namespace {

fixture::Entry reading(std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                       std::uint8_t second, std::uint8_t level,
                       std::array<std::uint8_t, code_size> code, std::uint8_t code_tail) {
    return {day, hour, minute, second, level, code, code_tail};
}

// Newest first; each comment is the code as the row shows it.
const std::vector<fixture::Entry> readings = {
    reading(14, 23, 59, 59, 255, {0x12, 0x34, 0x56, 0x78, 0x9E}, 0x19), // 123456789E64
    reading(14, 12, 0, 0, 99, {0x99, 0x99, 0x99, 0x99, 0x99}, 0x25),    // 999999999994
    reading(13, 9, 30, 7, 5, {0x01, 0x23, 0x45, 0x67, 0x89}, 0x03),     // none: level 8 or less
    reading(12, 18, 45, 30, 100, {0x12, 0x34, 0x56, 0x78, 0x90}, 0x48), // 1234567890120
    reading(10, 7, 5, 1, 9, {0x00, 0x00, 0x00, 0x00, 0x0E}, 0x01),      // 000000000E4
    reading(9, 6, 0, 0, 42, {0x00, 0x00, 0x00, 0x00, 0x1E}, 0x01),      // 000000001E4
    reading(5, 13, 12, 21, 80, {0x12, 0x34, 0x56, 0x78, 0x90}, 0x39),   // 1234567890E4
    reading(3, 1, 2, 3, 77, {0x00, 0x00, 0x00, 0x00, 0x00}, 0x00),      // 00000000000
    reading(1, 0, 0, 0, 24, {0x01, 0x23, 0x45, 0x67, 0x89}, 0x00),      // 01234567890
    reading(28, 21, 37, 1, 10, {0x00, 0x00, 0x00, 0x00, 0x00}, 0x01),   // 00000000004
};

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::uint8_t> log = fixture::make_log({14, 3, 2, {1, 0}}, readings);
    return fixture::generator_main(argc, argv, {{"zurvo.dat", std::string(log.begin(), log.end())}},
                                   false);
}
