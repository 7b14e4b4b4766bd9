// Runs the built program as a child process in a directory of its own, as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

struct Outcome {
    int status; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Opens a file (created with mode 0600 when flags say so) that no child inherits unasked.
int open_or_throw(const std::filesystem::path& path, int flags);

// Runs program with arguments in directory, with keys as standard input; stdout goes to
// stdout_path when one is given (its contents are then not collected). A program named without
// a folder is looked up in PATH.
Outcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, const std::string& keys,
                    const std::optional<std::string>& stdout_path = std::nullopt);

// The standard streams of a child: descriptors of ours to hand it, or closed_stream.
inline constexpr int closed_stream = -1;
struct Streams {
    int in;
    int out;
    int err;
};

// Starts program as run_program does, but returns at once with the child's process id.
pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, Streams streams);

// Waits for a child to end: its exit status, or 128 + the number of the signal that ended it.
int wait_program(pid_t child);

} // namespace e2e
