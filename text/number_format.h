// Decimal and hexadecimal number writers whose output equals the printf conversions the
// rows are defined by ("%04d", "%02d", "%2d", "%02X", "%X") for the non-negative values a
// row can hold. They live here because the core has no C library to call on MS-DOS.
#pragma once

#include <cstddef>

namespace text {

// Enough for the digits of any unsigned value in decimal (and so in hexadecimal); also the
// widest padding asked for, so a buffer of this size always holds one field.
inline constexpr std::size_t max_digits = 3 * sizeof(unsigned) + 1;

// Writes value in the given base, padded on the left with fill to at least width characters
// (width is taken as at most max_digits). Returns one past the last character written; nothing
// is terminated.
constexpr char* format_unsigned(char* at, unsigned value, unsigned base, unsigned width,
                                char fill) {
    constexpr const char digits[] = "0123456789ABCDEF";
    char reversed[max_digits];
    std::size_t count = 0;
    do {
        reversed[count++] = digits[value % base];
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

constexpr char* format_decimal(char* at, unsigned value, unsigned width, char fill) {
    return format_unsigned(at, value, 10, width, fill);
}

constexpr char* format_hex(char* at, unsigned value, unsigned width) {
    return format_unsigned(at, value, 16, width, '0');
}

} // namespace text
