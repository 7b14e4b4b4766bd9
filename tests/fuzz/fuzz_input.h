// How a fuzz input becomes a whole run: its first byte chooses how many arguments follow, what
// the folder holds and how standard output fails; a failed write's point follows it, then the
// arguments, each ended by a zero byte, and the rest is the file's bytes, which are standard
// input's keys too (the usage path reads no file). So the fuzzer reaches the usage screen, a
// missing file, every letter case, a failed read, the log as a channel and every failure of
// standard output, not only conversions.
//   byte 0: bits 0-1 the number of arguments, bit 2 a UTF-8 terminal on standard error,
//           bits 3-5 the folder (Folder below), bits 6-7 the failure (Failure below)
//   bytes 1-2, for a failure with a point: the point, little-endian
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_input {

// What the folder holds: the names the one file is found under.
enum class Folder : std::uint8_t {
    no_file,
    the_name,        // zurvo.dat
    another_case,    // ZURVO.DAT
    several_cases,   // ZURVO.DAT and Zurvo.dat
    name_and_others, // zurvo.dat and ZURVO.DAT: the name itself wins
    read_fails,      // zurvo.dat, whose reading fails where it would come back short
    output_is_log,   // zurvo.dat, which standard output writes into
    error_is_log,    // zurvo.dat, which standard error writes into
    count
};

// How standard output fails, if at all. The point is a byte of the output, taken modulo one
// more than the bytes the run must write, so that nearly every point strikes.
enum class Failure : std::uint8_t {
    none,
    failed_write, // the write carrying the point's byte fails; the writes after it would succeed
    full_disk,    // the disk takes the bytes before the point and refuses every one after
    failed_close, // closing standard output reports a write lost
};

inline bool has_point(Failure failure) {
    return failure == Failure::failed_write || failure == Failure::full_disk;
}

inline std::vector<std::string> names_in(Folder folder) {
    switch (folder) {
    case Folder::no_file:
    case Folder::count:
        return {};
    case Folder::the_name:
        return {"zurvo.dat"};
    case Folder::another_case:
        return {"ZURVO.DAT"};
    case Folder::several_cases:
        return {"ZURVO.DAT", "Zurvo.dat"};
    case Folder::name_and_others:
        return {"zurvo.dat", "ZURVO.DAT"};
    case Folder::read_fails:
    case Folder::output_is_log:
    case Folder::error_is_log:
        return {"zurvo.dat"};
    }
    return {};
}

struct Run {
    std::vector<std::string> arguments; // after the program's name
    bool utf8_screen = false;
    Folder folder = Folder::the_name;
    Failure failure = Failure::none;
    unsigned point = 0;             // for a failure with a point
    std::vector<std::uint8_t> rest; // the file, and the keys
};

constexpr unsigned argument_mask = 0x03;
constexpr unsigned utf8_bit = 0x04;
constexpr unsigned folder_shift = 3;
constexpr unsigned folder_mask = 0x07;
constexpr unsigned failure_shift = 6;
constexpr unsigned failure_mask = 0x03;
constexpr unsigned byte_bits = 8;
static_assert(static_cast<unsigned>(Folder::count) == folder_mask + 1,
              "every folder value names one");

inline Run decode(const std::uint8_t* data, std::size_t size) {
    Run run;
    if (size == 0)
        return run;
    const unsigned control = data[0];
    run.utf8_screen = (control & utf8_bit) != 0;
    run.folder = static_cast<Folder>((control >> folder_shift) & folder_mask);
    run.failure = static_cast<Failure>((control >> failure_shift) & failure_mask);
    std::size_t at = 1;
    if (has_point(run.failure)) {
        for (unsigned i = 0; i < 2 && at < size; ++i)
            run.point |= unsigned{data[at++]} << (byte_bits * i);
    }
    for (unsigned i = 0; i < (control & argument_mask); ++i) {
        std::string argument;
        while (at < size && data[at] != 0)
            argument += static_cast<char>(data[at++]);
        if (at < size)
            ++at; // its end
        run.arguments.push_back(argument);
    }
    run.rest.assign(data + at, data + size);
    return run;
}

// The input that decode turns back into run; the arguments may hold no zero byte, and there
// may be at most three; a point takes two bytes.
inline std::string encode(const Run& run) {
    std::string bytes(1, static_cast<char>(run.arguments.size() | (run.utf8_screen ? utf8_bit : 0) |
                                           static_cast<unsigned>(run.folder) << folder_shift |
                                           static_cast<unsigned>(run.failure) << failure_shift));
    if (has_point(run.failure)) {
        bytes += static_cast<char>(run.point & 0xFF);
        bytes += static_cast<char>(run.point >> byte_bits & 0xFF);
    }
    for (const std::string& argument : run.arguments)
        bytes += argument + '\0';
    bytes.append(run.rest.begin(), run.rest.end());
    return bytes;
}

} // namespace fuzz_input
