// How a fuzz input becomes a whole run: its first byte chooses how many arguments follow and
// what the folder holds, the arguments follow each ended by a zero byte, and the rest is the
// file's bytes, which are standard input's keys too (the usage path reads no file). So the
// fuzzer reaches the usage screen, a missing file and every letter case, not only conversions.
//   byte 0: bits 0-1 the number of arguments, bit 2 a UTF-8 terminal on standard error,
//           bits 3-5 the folder (Folder below, modulo its count); bits 6-7 unused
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
    another_name,    // telk.dat, as the device's upload arrives
    count
};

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
    case Folder::another_name:
        return {"telk.dat"};
    }
    return {};
}

struct Run {
    std::vector<std::string> arguments; // after the program's name
    bool utf8_screen = false;
    Folder folder = Folder::the_name;
    std::vector<std::uint8_t> rest; // the file, and the keys
};

constexpr unsigned argument_mask = 0x03;
constexpr unsigned utf8_bit = 0x04;
constexpr unsigned folder_shift = 3;
constexpr unsigned folder_mask = 0x07;

inline Run decode(const std::uint8_t* data, std::size_t size) {
    Run run;
    if (size == 0)
        return run;
    const unsigned control = data[0];
    run.utf8_screen = (control & utf8_bit) != 0;
    run.folder = static_cast<Folder>(((control >> folder_shift) & folder_mask) %
                                     static_cast<unsigned>(Folder::count));
    std::size_t at = 1;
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
// may be at most three.
inline std::string encode(const Run& run) {
    std::string bytes(1, static_cast<char>(run.arguments.size() | (run.utf8_screen ? utf8_bit : 0) |
                                           static_cast<unsigned>(run.folder) << folder_shift));
    for (const std::string& argument : run.arguments)
        bytes += argument + '\0';
    bytes.append(run.rest.begin(), run.rest.end());
    return bytes;
}

} // namespace fuzz_input
