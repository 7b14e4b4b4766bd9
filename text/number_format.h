// Decimal and hexadecimal number writers whose output equals the printf conversions the
// rows are defined by ("%04d", "%02d", "%2d", "%02X", "%X") for the non-negative values a
// row can hold. They live here because the core has no C library to call on MS-DOS.
#pragma once

#include <cstddef>

namespace text {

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

// The two digits of every number below base * base, "00" onwards, one pair after the other, so
// that two digits are copied at once rather than each divided out.
template <unsigned base> struct DigitPairs {
    static constexpr std::size_t count = std::size_t{base} * base;
    char pairs[2 * count];
};

template <unsigned base> constexpr DigitPairs<base> make_digit_pairs() {
    DigitPairs<base> table{};
    for (std::size_t value = 0; value < table.count; ++value) {
        table.pairs[2 * value] = digit_characters[value / base];
        table.pairs[2 * value + 1] = digit_characters[value % base];
    }
    return table;
}

inline constexpr DigitPairs<10> decimal_pairs = make_digit_pairs<10>();
inline constexpr DigitPairs<16> hex_pairs = make_digit_pairs<16>();

// value below base * base. Both characters in one copy: copied one by one, the first store could
// for all the compiler knows change the table before the second is read. The index is widened
// before it is doubled, so that the doubling is the address's own scaling rather than a sum that
// might wrap.
template <unsigned base>
inline char* copy_pair(char* at, const DigitPairs<base>& table, unsigned value) {
    __builtin_memcpy(at, &table.pairs[std::size_t{2} * value], 2);
    return at + 2;
}

// Every field of a row is a number of up to three digits written at least two wide, or a
// four-digit year; with the width and fill known where these are inlined, each is one or two
// pairs copied, after a leading digit where there are three, instead of the general loop.
inline char* format_decimal(char* at, unsigned value, unsigned width, char fill) {
    constexpr unsigned hundred = 100;
    if (width == 2 && value < hundred) {
        copy_pair(at, decimal_pairs, value);
        if (value < 10 && fill != '0')
            at[0] = fill;
        return at + 2;
    }
    if (width <= 2 && value >= hundred && value < 10 * hundred) {
        *at++ = digit_characters[value / hundred];
        return copy_pair(at, decimal_pairs, value % hundred);
    }
    if (width == 4 && fill == '0' && value < hundred * hundred)
        return copy_pair(copy_pair(at, decimal_pairs, value / hundred), decimal_pairs,
                         value % hundred);
    return format_unsigned(at, value, 10, width, fill);
}

inline char* format_hex(char* at, unsigned value, unsigned width) {
    constexpr unsigned base = 16;
    constexpr unsigned pair_values = base * base;
    if (width == 2 && value < pair_values)
        return copy_pair(at, hex_pairs, value);
    // The code's tail: one digit; or a pair, after a leading digit where there are three.
    if (width == 1 && value < base * pair_values) {
        if (value < base) {
            *at = digit_characters[value];
            return at + 1;
        }
        if (value >= pair_values)
            *at++ = digit_characters[value / pair_values];
        return copy_pair(at, hex_pairs, value % pair_values);
    }
    return format_unsigned(at, value, 16, width, '0');
}

} // namespace text
