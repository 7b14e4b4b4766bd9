// Makes the bundled example: zurvo.dat, a wrapped ring of seven weeks of readings up to the
// reference date, and zurvo.csv, the rows a conversion must give for it.
//   make_example DIR          writes both files into DIR
//   make_example --check DIR  fails unless DIR holds exactly what would be written
#include "fixture/files.h"
#include "fixture/log_fixture.h"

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
    return fixture::expected_rows(header, entries, accepted + 1);
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<Day> days;
    const std::vector<fixture::Entry> entries = readings(days);
    const std::vector<std::uint8_t> log = fixture::make_log(header, entries);
    // The folder holds this generator's source too.
    return fixture::generator_main(argc, argv,
                                   {{"zurvo.dat", std::string(log.begin(), log.end())},
                                    {"zurvo.csv", expected_csv(entries, days)}},
                                   false);
}
