// The converter's own number writers held against the C library's printf: directly for every
// value a row can hold, and through whole rows for every value each entry field can take.
#include "text/number_format.h"

#include "tests/fixture/log_fixture.h"
#include "tests/fixture/walk_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

std::string printf_of(const char* format, unsigned value) {
    char expected[32];
    std::snprintf(expected, sizeof expected, format, value);
    return expected;
}

TEST(NumberFormat, MatchesPrintf) {
    struct Format {
        const char* printf_format;
        std::function<char*(char*, unsigned)> ours;
    };
    const Format formats[] = {
        {"%04d", [](char* at, unsigned v) { return text::format_decimal(at, v, 4, '0'); }},
        {"%02d", [](char* at, unsigned v) { return text::format_decimal(at, v, 2, '0'); }},
        {"%2d", [](char* at, unsigned v) { return text::format_decimal(at, v, 2, ' '); }},
        {"%d", [](char* at, unsigned v) { return text::format_decimal(at, v, 1, '0'); }},
        {"%02X", [](char* at, unsigned v) { return text::format_hex(at, v, 2); }},
        {"%X", [](char* at, unsigned v) { return text::format_hex(at, v, 1); }},
    };
    for (const Format& format : formats) {
        for (unsigned value = 0; value <= 0x10000; ++value) {
            char ours[text::max_digits];
            const std::string got(ours, format.ours(ours, value));
            ASSERT_EQ(got, printf_of(format.printf_format, value)) << format.printf_format;
        }
    }
}

// The pair tables on their own, every pair against printf's two digits.
TEST(NumberFormat, DigitPairsMatchPrintf) {
    const auto pairs_match = [](const char* format, const char* pairs, unsigned count) {
        for (unsigned value = 0; value < count; ++value) {
            const std::string got(pairs + std::size_t{2} * value, 2);
            if (got != printf_of(format, value))
                return ::testing::AssertionFailure() << format << " of " << value << ": " << got;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(pairs_match("%02d", text::decimal_pairs.pairs, 100));
    EXPECT_TRUE(pairs_match("%02X", text::hex_pairs.pairs, 0x100));
}

TEST(NumberFormat, WidestValues) {
    char ours[text::max_digits];
    EXPECT_EQ(std::string(ours, text::format_decimal(ours, 4294967295u, 2, '0')), "4294967295");
    EXPECT_EQ(std::string(ours, text::format_hex(ours, 0xFFFFFFFFu, 1)), "FFFFFFFF");
}

// One run per field: a ring whose entries take that field through all its values, the other
// fields fixed, every row compared with printf's.
TEST(RowFormat, EveryFieldValueMatchesPrintf) {
    using Setter = std::function<void(fixture::Entry&, unsigned)>;
    struct Sweep {
        const char* field;
        unsigned values;
        Setter set;
    };
    const Sweep sweeps[] = {
        {"day", 32, [](fixture::Entry& e, unsigned v) { e.day = static_cast<std::uint8_t>(v); }},
        {"hour", 32, [](fixture::Entry& e, unsigned v) { e.hour = static_cast<std::uint8_t>(v); }},
        {"minute", 64,
         [](fixture::Entry& e, unsigned v) { e.minute = static_cast<std::uint8_t>(v); }},
        {"second", 256,
         [](fixture::Entry& e, unsigned v) { e.second = static_cast<std::uint8_t>(v); }},
        {"level", 256,
         [](fixture::Entry& e, unsigned v) { e.level = static_cast<std::uint8_t>(v); }},
        {"code", 256,
         [](fixture::Entry& e, unsigned v) {
             for (std::size_t i = 0; i < code_size; ++i)
                 e.code[i] = static_cast<std::uint8_t>(v + 51 * i);
         }},
        {"code_tail", 256,
         [](fixture::Entry& e, unsigned v) { e.code_tail = static_cast<std::uint8_t>(v); }},
    };
    // Day 31 is the reference day, so no sweep is cut short by the walk's stopping rule; the
    // day sweep's 0 is moved to the end, where it ends the walk as an empty slot does.
    const fixture::Header header{31, 7, 9, {5, 100}};
    for (const Sweep& sweep : sweeps) {
        std::vector<fixture::Entry> entries;
        for (unsigned v = 0; v < sweep.values; ++v) {
            fixture::Entry entry = fixture::on_day(17);
            entry.level = 200;
            entry.hour = 21;
            entry.code = {0xA0, 0x0B, 0x10, 0xFF, 0x00};
            sweep.set(entry, sweep.field == std::string("day") ? 31 - v : v);
            entries.push_back(entry);
        }
        const std::size_t accepted = entries.back().day == 0 ? entries.size() - 1 : entries.size();
        EXPECT_EQ(fixture::run_walk(fixture::make_log(header, entries)).rows,
                  fixture::expected_rows(header, entries, accepted))
            << sweep.field;
    }
}

// Year and month come from the header; each pair gets a row before and after the month turn.
TEST(RowFormat, EveryReferenceYearAndMonthMatchesPrintf) {
    for (unsigned year = 0; year < 256; ++year) {
        for (unsigned month = 0; month < 256; month += year % 16 == 0 ? 1 : 17) {
            const fixture::Header header{
                10, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(year), {1, 0}};
            const std::vector<fixture::Entry> entries{fixture::on_day(10), fixture::on_day(25)};
            ASSERT_EQ(fixture::run_walk(fixture::make_log(header, entries)).rows,
                      fixture::expected_rows(header, entries))
                << "year " << year << " month " << month;
        }
    }
}

} // namespace
