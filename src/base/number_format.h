// Decimal and hexadecimal number writers whose output equals the printf conversions the
// rows are defined by ("%04d", "%02d", "%2d", "%02X", "%X") for the non-negative values a
// row can hold. They live here because the core has no C library to call on MS-DOS.
#pragma once

#include <cstddef>

namespace base {

// Enough for the digits of any unsigned value in decimal (and so in hexadecimal); also the
// widest padding asked for, so a buffer of this size always holds one field.
inline constexpr std::size_t max_digits = 3 * sizeof(unsigned) + 1;

// The digits of every base up to 16.
inline constexpr char digit_characters[] = "0123456789ABCDEF";

// Writes value in the given base, padded on the left with fill to at least width characters
// (width is taken as at most max_digits). Returns one past the last character written; nothing
// is terminated.
constexpr char* format_unsigned(char* at, unsigned value, unsigned base, unsigned width,
                                char fill) {
    char reversed[max_digits];
    std::size_t count = 0;
    do {
        reversed[count++] = digit_characters[value % base];
        value /= base;
    } while (value != 0);
    const std::size_t padded = width < max_digits ? width : max_digits;
    // cppcheck-suppress knownConditionTrueFalse ; false only for some callers' widths
    for (std::size_t pad = count; pad < padded; ++pad)
        *at++ = fill;
    while (count != 0)
        *at++ = reversed[--count];
    return at;
}

// "00" to "99" one after the other, so that a two-digit number is copied rather than divided.
struct DigitPairs {
    char pairs[200];
};

constexpr DigitPairs make_digit_pairs() {
    DigitPairs table{};
    for (std::size_t value = 0; value < 100; ++value) {
        table.pairs[2 * value] = digit_characters[value / 10];
        table.pairs[2 * value + 1] = digit_characters[value % 10];
    }
    return table;
}

inline constexpr DigitPairs digit_pairs = make_digit_pairs();

// Nearly every field of a row is a two-digit number or a four-digit year; with the width and
// fill known where these are inlined, each takes a few instructions instead of the general loop.
constexpr char* format_decimal(char* at, unsigned value, unsigned width, char fill) {
    if (width == 2 && value < 100) {
        const std::size_t pair = std::size_t{2} * value;
        at[0] = value < 10 && fill != '0' ? fill : digit_pairs.pairs[pair];
        at[1] = digit_pairs.pairs[pair + 1];
        return at + 2;
    }
    if (width == 4 && fill == '0' && value < 10000)
        return format_decimal(format_decimal(at, value / 100, 2, '0'), value % 100, 2, '0');
    return format_unsigned(at, value, 10, width, fill);
}

constexpr char* format_hex(char* at, unsigned value, unsigned width) {
    if (width == 2 && value < 0x100) {
        at[0] = digit_characters[value >> 4];
        at[1] = digit_characters[value & 0xF];
        return at + 2;
    }
    // The code's tail: one to three digits, counted first and then written from the last one.
    if (width == 1 && value < 0x1000) {
        const unsigned digits = 1 + (value >= 0x10) + (value >= 0x100);
        for (unsigned i = digits; i-- > 0; value >>= 4)
            at[i] = digit_characters[value & 0xF];
        return at + digits;
    }
    return format_unsigned(at, value, 16, width, '0');
}

} // namespace base
