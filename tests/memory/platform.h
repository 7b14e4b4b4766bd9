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
    // A failure of standard output at one point: the write carrying this byte of the output
    // fails with an I/O error, and the writes after it succeed, so that rows written on after
    // the hole would show.
    std::optional<std::size_t> write_fails_at{};
    // A full disk: standard output takes this many bytes, and the rest of a write that reaches
    // past them, and every write after it, fails for want of space.
    std::optional<std::size_t> disk_room{};
    // A read that would come back short fails with an I/O error instead, as a bad sector does.
    bool read_fails_short = false;
    bool output_is_the_log = false; // standard output writes into zurvo.dat
    bool error_is_the_log = false;  // standard error writes into zurvo.dat
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
    int file_reads; // read calls on zurvo.dat
    int keys_read;
    std::string refused; // what a failing standard output was handed, in order
    int output_closes;
    std::size_t file_bytes_read; // from the start of zurvo.dat
};

// Runs the command with these arguments (program name first). Not reentrant.
RunResult run(const std::vector<std::string>& arguments, const RunInput& input);

} // namespace memory_platform
