// Makes the bundled example: zurvo.dat, a wrapped ring of seven weeks of readings up to the
// reference date, and zurvo.csv, the rows a conversion must give for it.
//   make_example DIR          writes both files into DIR
//   make_example --check DIR  fails unless DIR holds exactly what would be written
#include "tests/fixture/log_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Day {
    std::uint8_t month;
    std::uint8_t day;
};

// 14 March 1998, the day the log was uploaded.
const fixture::Header header{14, 3, 2, {6, 300}};

std::uint32_t random_state = 20260314;

unsigned random_below(unsigned limit) {
    random_state = random_state * 1103515245u + 12345u;
    return (random_state >> 16) % limit;
}

// Newest first, as the device leaves them from the ring head on; the days run back from the
// reference date through February into late January.
std::vector<fixture::Entry> readings(std::vector<Day>& days_of) {
    std::vector<fixture::Entry> entries;
    Day date{3, 14};
    while (entries.size() < ring_slots) {
        const unsigned per_day = 5 + random_below(5);
        unsigned minute_of_day = 23 * 60 + 50;
        for (unsigned n = 0; n < per_day && entries.size() < ring_slots; ++n) {
            minute_of_day -= 20 + random_below(130); // nine readings still fit in a day
            fixture::Entry entry = fixture::on_day(date.day);
            entry.hour = static_cast<std::uint8_t>(minute_of_day / 60);
            entry.minute = static_cast<std::uint8_t>(minute_of_day % 60);
            entry.second = static_cast<std::uint8_t>(random_below(60));
            // Weak receptions carry no usable code.
            entry.level = static_cast<std::uint8_t>(random_below(4) == 0 ? random_below(9)
                                                                         : 9 + random_below(91));
            entry.code = {0x4A, 0x31, static_cast<std::uint8_t>(random_below(256)),
                          static_cast<std::uint8_t>(random_below(256)),
                          static_cast<std::uint8_t>(random_below(256))};
            entry.code_tail = static_cast<std::uint8_t>(random_below(64));
            entries.push_back(entry);
            days_of.push_back(date);
        }
        date = date.day > 1 ? Day{date.month, static_cast<std::uint8_t>(date.day - 1)}
                            : Day{static_cast<std::uint8_t>(date.month - 1),
                                  static_cast<std::uint8_t>(date.month == 3 ? 28 : 31)};
    }
    return entries;
}

// The entries of the reference month are listed, and of the month before only its newest:
// the log keeps no month, so nothing further back can be dated.
std::string expected_csv(const std::vector<fixture::Entry>& entries, const std::vector<Day>& days) {
    std::size_t accepted = 0;
    while (days[accepted].month == header.ref_month)
        ++accepted;
    ++accepted;
    std::string csv;
    for (std::size_t i = accepted; i-- > 0;)
        csv += fixture::expected_row(header, entries[i]);
    return csv;
}

std::string contents_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char* argv[]) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_example [--check] DIR\n");
        return 2;
    }
    const std::string directory = argv[argc - 1];
    std::vector<Day> days;
    const std::vector<fixture::Entry> entries = readings(days);
    const std::vector<std::uint8_t> log = fixture::make_log(header, entries);
    const std::string files[][2] = {
        {directory + "/zurvo.dat", std::string(log.begin(), log.end())},
        {directory + "/zurvo.csv", expected_csv(entries, days)},
    };
    for (const auto& [path, bytes] : files) {
        if (check) {
            if (contents_of(path) != bytes) {
                std::fprintf(stderr, "%s: differs from what make_example writes\n", path.c_str());
                return 1;
            }
        } else if (!(std::ofstream(path, std::ios::binary) << bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
