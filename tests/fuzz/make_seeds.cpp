// Makes the fuzzer's seed corpus: each distinct zurvo.dat of the end-to-end table's conversions,
// so the fuzzer starts from a full ring, an empty one, a wrapped one and every refusal.
//   make_seeds DIR          writes DIR/NAME.dat for each
//   make_seeds --check DIR  fails unless DIR holds exactly those files with those bytes
#include "e2e/cases.h"
#include "fixture/files.h"

#include <set>
#include <string>

namespace {

std::vector<fixture::GeneratedFile> seeds() {
    std::vector<fixture::GeneratedFile> result;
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

} // namespace

int main(int argc, char* argv[]) {
    return fixture::generator_main(argc, argv, seeds(), true);
}
