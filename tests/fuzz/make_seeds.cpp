// Makes the fuzzer's seed corpus: each distinct zurvo.dat of the end-to-end table's conversions,
// so the fuzzer starts from a full ring, an empty one, a wrapped one and every refusal.
//   make_seeds DIR          writes DIR/NAME.dat for each
//   make_seeds --check DIR  fails unless DIR holds exactly those files with those bytes
#include "tests/e2e/cases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Seed {
    std::string name;
    std::string bytes;
};

std::vector<Seed> seeds() {
    std::vector<Seed> result;
    std::set<std::string> seen;
    for (const e2e::Case& c : e2e::cases()) {
        if (!c.file || c.arguments != std::vector<std::string>{"-c"})
            continue;
        std::string bytes(c.file->begin(), c.file->end());
        if (seen.insert(bytes).second)
            result.push_back({c.name + ".dat", std::move(bytes)});
    }
    return result;
}

std::string contents_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool check(const fs::path& directory, const std::vector<Seed>& wanted) {
    bool same = true;
    std::set<std::string> names;
    for (const Seed& seed : wanted) {
        names.insert(seed.name);
        if (contents_of(directory / seed.name) != seed.bytes) {
            std::fprintf(stderr, "%s: differs from what make_seeds writes\n", seed.name.c_str());
            same = false;
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (names.count(entry.path().filename().string()) == 0) {
            std::fprintf(stderr, "%s: not a seed make_seeds writes\n", entry.path().c_str());
            same = false;
        }
    }
    return same;
}

bool write(const fs::path& directory, const std::vector<Seed>& wanted) {
    fs::create_directories(directory);
    for (const Seed& seed : wanted) {
        if (!(std::ofstream(directory / seed.name, std::ios::binary) << seed.bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", (directory / seed.name).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool checking = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !checking) {
        std::fprintf(stderr, "usage: make_seeds [--check] DIR\n");
        return 2;
    }
    const fs::path directory = argv[argc - 1];
    return (checking ? check(directory, seeds()) : write(directory, seeds())) ? 0 : 1;
}
