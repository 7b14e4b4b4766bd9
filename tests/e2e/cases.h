// The end-to-end cases: a zurvo.dat (or none), a command line and a standard input, with the
// bytes and status the program must give. One table, run against every build of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Case {
    std::string name; // also usable as a file name
    std::vector<std::string> arguments;
    std::optional<std::vector<std::uint8_t>> file; // none: no zurvo.dat in the directory
    std::string keys;                              // standard input
    std::string out;
    std::string err;
    int status;
};

std::vector<Case> cases();

// The case of that name; throws when there is none.
Case case_named(const std::string& name);

// What standard error shows on the usage path, with the Japanese text turned into CP932 by
// iconv rather than taken from the program's own tables.
std::string usage_screen();

// The same screen as a UTF-8 terminal shows it.
std::string usage_screen_in_utf8();

} // namespace e2e
