// The benchmark's helper: the logs it converts, and the figures a shell loop can't take well.
//   zurvodat_bench logs DIR                 writes DIR/full, DIR/coded, DIR/empty and
//                                           DIR/refused/zurvo.dat
//   zurvodat_bench peak COMMAND...          runs it once; prints its peak memory (VmHWM) in KiB
//   zurvodat_bench wall RUNS A... -- B... [-- C...]
//                                           runs the commands by turns, RUNS times each; prints
//                                           the median wall time of each in microseconds
// Commands run in the current directory with standard output on /dev/null.
#include "tests/fixture/files.h"
#include "tests/fixture/log_fixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A full ring whose head lies mid-ring, so the walk wraps from page 7 to page 1.
const fixture::Header header{31, 12, 30, {4, 250}};

using Command = std::vector<char*>; // null-terminated, ready for execvp

bool write_log(const std::filesystem::path& directory, const std::vector<std::uint8_t>& log) {
    std::filesystem::create_directories(directory);
    return fixture::write_bytes(directory / "zurvo.dat", log);
}

// The longest rows: the full ring with a code in every entry, its levels running through one, two
// and three digits as its code tails already do.
std::vector<fixture::Entry> coded_ring() {
    constexpr unsigned first_coded_level = 9;
    constexpr unsigned coded_levels = 256 - first_coded_level;
    std::vector<fixture::Entry> entries = fixture::full_ring(header);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].level = static_cast<std::uint8_t>(first_coded_level + i % coded_levels);
    return entries;
}

int write_logs(const std::filesystem::path& root) {
    const std::vector<std::uint8_t> full = fixture::make_log(header, fixture::full_ring(header));
    std::vector<std::uint8_t> foreign = full;
    foreign[0] = 'M'; // the magic is case-sensitive
    if (write_log(root / "full", full) &&
        write_log(root / "coded", fixture::make_log(header, coded_ring())) &&
        write_log(root / "empty", fixture::make_log(header, {})) &&
        write_log(root / "refused", foreign))
        return 0;
    std::fprintf(stderr, "zurvodat_bench: cannot write into %s\n", root.c_str());
    return 1;
}

// Becomes the command, with standard output on /dev/null.
[[noreturn]] void become(const Command& command) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execvp(command[0], command.data());
    std::perror(command[0]);
    _exit(127);
}

[[noreturn]] void did_not_run(const Command& command) {
    std::fprintf(stderr, "zurvodat_bench: %s did not run\n", command[0]);
    std::exit(1);
}

bool ran(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

// Runs the command to its end, or exits when it could not start.
void run(const Command& command) {
    const pid_t child = fork();
    if (child == 0)
        become(command);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !ran(status))
        did_not_run(command);
}

long vm_hwm_kib(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The high-water mark of the program's own memory, read at the stop just before it exits. A
// child's ru_maxrss would also count what it held as a fork of this helper before exec.
long peak_kib(const Command& command) {
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        become(command);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0)
        did_not_run(command);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC);
    long peak = -1;
    int pass_on = 0;
    for (;;) {
        ptrace(PTRACE_CONT, child, nullptr, pass_on);
        if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        const int event = status >> 16;
        if (event == PTRACE_EVENT_EXIT)
            peak = vm_hwm_kib(child);
        pass_on = event == 0 ? WSTOPSIG(status) : 0;
    }
    if (!ran(status))
        did_not_run(command);
    return peak;
}

Command command_of(char** begin, char** end) {
    Command command(begin, end);
    command.push_back(nullptr);
    return command;
}

long median_microseconds(std::vector<long>& times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int wall(int runs, const std::vector<Command>& commands) {
    std::vector<std::vector<long>> times(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t which = 0; which < commands.size(); ++which) {
            const auto start = std::chrono::steady_clock::now();
            run(commands[which]);
            const auto took = std::chrono::steady_clock::now() - start;
            times[which].push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(took).count());
        }
    }
    for (std::size_t which = 0; which < commands.size(); ++which)
        std::printf("%s%ld", which == 0 ? "" : " ", median_microseconds(times[which]));
    std::printf("\n");
    return 0;
}

// The commands between the words "--"; none of them may be empty.
std::vector<Command> commands_of(char** begin, char** end) {
    std::vector<Command> commands;
    for (char** start = begin;; ++start) {
        char** const split = std::find(start, end, std::string("--"));
        if (split == start)
            return {};
        commands.push_back(command_of(start, split));
        if (split == end)
            return commands;
        start = split;
    }
}

int usage() {
    std::fprintf(stderr, "usage: zurvodat_bench logs DIR | peak COMMAND... | "
                         "wall RUNS COMMAND... [-- COMMAND...]...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "logs" && argc == 3)
        return write_logs(argv[2]);
    if (mode == "peak" && argc > 2) {
        std::printf("%ld\n", peak_kib(command_of(argv + 2, argv + argc)));
        return 0;
    }
    if (mode == "wall" && argc > 3) {
        const int runs = std::atoi(argv[2]);
        const std::vector<Command> commands = commands_of(argv + 3, argv + argc);
        if (runs > 0 && !commands.empty())
            return wall(runs, commands);
    }
    return usage();
}
