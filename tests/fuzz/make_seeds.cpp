// Makes the fuzzer's seed corpus: each run of the end-to-end table, as fuzz_input.h lays a run
// out, so the fuzzer starts from a full ring, an empty one, a wrapped one, every refusal, the
// usage screen and a missing file; a log under every folder the input can choose, so that each
// letter case, a failed read and the log as a channel are reached from the start too;
// the walk's edges, where the dating and the stop are easiest to get wrong; and the full ring's
// rows with standard output failing in each way.
//   make_seeds DIR          writes DIR/NAME.dat for each
//   make_seeds --check DIR  fails unless DIR holds exactly those files with those bytes
#include "e2e/cases.h"
#include "fixture/files.h"
#include "fixture/log_fixture.h"
#include "fuzz/fuzz_input.h"

#include <set>
#include <string>

namespace {

using fuzz_input::Folder;

// A usage case's keys stand where a conversion's file does: the usage path reads no file.
fuzz_input::Run run_of(const e2e::Case& c) {
    fuzz_input::Run run;
    run.arguments = c.arguments;
    run.folder = c.file ? Folder::the_name : Folder::no_file;
    if (!c.keys.empty())
        run.rest.assign(c.keys.begin(), c.keys.end());
    else if (c.file)
        run.rest = *c.file;
    return run;
}

struct FolderSeed {
    const char* name;
    Folder folder;
    const char* run; // the end-to-end case whose file the folder holds
};

constexpr FolderSeed folder_seeds[] = {
    {"convert_in_another_case", Folder::another_case, "convert_dash_c"},
    {"convert_in_several_cases", Folder::several_cases, "convert_dash_c"},
    {"convert_name_beside_another_case", Folder::name_and_others, "convert_dash_c"},
    {"convert_into_the_log", Folder::output_is_log, "convert_dash_c"},
    {"convert_with_messages_into_the_log", Folder::error_is_log, "convert_dash_c"},
    {"read_fails_in_the_header", Folder::read_fails, "short_header_with_magic"},
    {"read_fails_in_the_pages", Folder::read_fails, "short_pages"},
};

struct WalkSeed {
    const char* name;
    fixture::Header header;
    std::vector<std::uint8_t> days; // from the head on
};

// Reference days at each end, January (into the year before 1996), and both ways the walk
// stops after the month before.
const WalkSeed walk_seeds[] = {
    {"reference_day_0", {0, 6, 4, {2, 100}}, {5, 3}},
    {"reference_day_above_100", {115, 6, 4, {6, 500}}, {20, 16, 15, 31}},
    {"january_of_1996", {10, 1, 0, {1, 0}}, {10, 5, 25, 3}},
    {"later_day_after_the_month_before", {15, 8, 9, {3, 40}}, {15, 14, 28, 27}},
    {"earlier_day_after_the_month_before", {15, 8, 9, {3, 40}}, {15, 14, 28, 10}},
};

fuzz_input::Run walk_run(const WalkSeed& seed) {
    std::vector<fixture::Entry> entries;
    for (const std::uint8_t day : seed.days)
        entries.push_back(fixture::on_day(day));
    fuzz_input::Run run;
    run.arguments = {"-c"};
    run.rest = fixture::make_log(seed.header, entries);
    return run;
}

struct FailureSeed {
    const char* name;
    fuzz_input::Failure failure;
    unsigned point;
};

// Points inside the first row, and inside a row past the first block of output.
constexpr unsigned in_the_first_row = 9;
constexpr unsigned past_the_first_block = 5000;

constexpr FailureSeed failure_seeds[] = {
    {"failed_first_write", fuzz_input::Failure::failed_write, in_the_first_row},
    {"failed_later_write", fuzz_input::Failure::failed_write, past_the_first_block},
    {"disk_full_in_a_row", fuzz_input::Failure::full_disk, past_the_first_block},
    {"failed_close", fuzz_input::Failure::failed_close, 0},
};

std::vector<fixture::GeneratedFile> seeds() {
    std::vector<fixture::GeneratedFile> result;
    std::set<std::string> seen;
    auto add = [&](const std::string& name, const fuzz_input::Run& run) {
        std::string bytes = fuzz_input::encode(run);
        if (seen.insert(bytes).second)
            result.push_back({name + ".dat", std::move(bytes)});
    };
    for (const e2e::Case& c : e2e::cases())
        add(c.name, run_of(c));
    for (const FolderSeed& seed : folder_seeds) {
        fuzz_input::Run run = run_of(e2e::case_named(seed.run));
        run.folder = seed.folder;
        add(seed.name, run);
    }
    for (const WalkSeed& seed : walk_seeds)
        add("walk_" + std::string(seed.name), walk_run(seed));
    for (const FailureSeed& seed : failure_seeds) {
        fuzz_input::Run run = run_of(e2e::case_named("convert_full_ring"));
        run.failure = seed.failure;
        run.point = seed.point;
        add("convert_with_" + std::string(seed.name), run);
    }
    fuzz_input::Run utf8_usage = run_of(e2e::case_named("usage_without_arguments"));
    utf8_usage.utf8_screen = true;
    add("usage_on_a_utf8_terminal", utf8_usage);
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    return fixture::generator_main(argc, argv, seeds(), true);
}
