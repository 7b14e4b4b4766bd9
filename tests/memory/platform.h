// Services over memory: the whole program runs inside the calling process, with zurvo.dat,
// standard input and both output channels held in memory. Tests and the fuzzer use it to drive
// the real core, failures and exits included, many times a second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace memory_platform {

struct RunInput {
    std::optional<std::vector<std::uint8_t>> file; // zurvo.dat's bytes; none: there is no file
    std::string keys;                              // standard input, ending after its last byte
    bool output_fails = false;                     // every write to standard output fails
    bool close_fails = false;                      // closing standard output reports a lost write
    bool screen_takes_utf8 = false;                // standard error is a UTF-8 terminal
    // The names the file is found under in the folder, each holding its bytes. The name asked
    // for opens; without it, the one name equal to it in any letter case does, and several are
    // refused, as the POSIX services do.
    std::vector<std::string> names{"zurvo.dat"};
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
    int file_reads; // read calls on zurvo.dat
    int keys_read;
    std::string refused; // what a failing standard output was handed, in order
    int output_closes;
};

// Runs the command with these arguments (program name first). Not reentrant.
RunResult run(const std::vector<std::string>& arguments, const RunInput& input);

} // namespace memory_platform
