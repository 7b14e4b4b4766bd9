// Writes the end-to-end table out as plain files, for runners that drive other builds of the
// program (under an emulator, say) and can't link the table:
//   write_cases DIR
// gives DIR/index.txt, one line per case: its folder and its name; and for each case a folder
// named C01, C02, ... (8.3-safe) holding
//   zurvo.dat      the log, when the case has one
//   args.txt       the arguments, one per line
//   stdin.bin      standard input
//   out.bin        the expected standard output
//   err.bin        the expected standard error
//   status.txt     the expected exit status
#include "e2e/cases.h"
#include "fixture/files.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_cases DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root);
    std::string index;
    int number = 0;
    bool written = true;
    for (const e2e::Case& c : e2e::cases()) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "C%02d", ++number);
        const std::filesystem::path dir = root / folder;
        std::filesystem::create_directories(dir);
        std::filesystem::remove(dir / "zurvo.dat");
        if (c.file)
            written &= fixture::write_bytes(dir / "zurvo.dat", *c.file);
        std::string args;
        for (const std::string& argument : c.arguments)
            args += argument + "\n";
        written &= fixture::write_bytes(dir / "args.txt", args);
        written &= fixture::write_bytes(dir / "stdin.bin", c.keys);
        written &= fixture::write_bytes(dir / "out.bin", c.out);
        written &= fixture::write_bytes(dir / "err.bin", c.err);
        written &= fixture::write_bytes(dir / "status.txt", std::to_string(c.status) + "\n");
        index += std::string(folder) + " " + c.name + "\n";
    }
    written &= fixture::write_bytes(root / "index.txt", index);
    if (!written) {
        std::fprintf(stderr, "write_cases: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
