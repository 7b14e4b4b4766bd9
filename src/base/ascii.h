// Letter case as the command line and file names compare it: ASCII letters only, so that no
// locale, code page or wide form can make another byte match.
#pragma once

namespace base {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace base
