#include "tests/e2e/process.h"

#include "tests/fixture/files.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zurvodat-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (!fixture::write_bytes(path, bytes))
        throw std::runtime_error("cannot write " + path.string());
}

int open_or_throw(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    return fd;
}

Outcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path& directory, const std::string& keys,
                    const std::optional<std::string>& stdout_path) {
    const TempDir capture;
    const fs::path in = capture.path() / "stdin";
    const fs::path out = stdout_path ? fs::path(*stdout_path) : capture.path() / "stdout";
    const fs::path err = capture.path() / "stderr";
    write_file(in, std::vector<std::uint8_t>(keys.begin(), keys.end()));
    const Streams streams{open_or_throw(in, O_RDONLY),
                          open_or_throw(out, O_WRONLY | O_CREAT | O_TRUNC),
                          open_or_throw(err, O_WRONLY | O_CREAT | O_TRUNC)};
    const pid_t child = start_program(program, arguments, directory, streams);
    for (const int fd : {streams.in, streams.out, streams.err})
        close(fd);
    const int status = wait_program(child);
    return {status, stdout_path ? std::string() : fixture::read_bytes(out),
            fixture::read_bytes(err)};
}

pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path& directory, Streams streams) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int given[] = {streams.in, streams.out, streams.err};
        for (int target = 0; target < 3; ++target) {
            if (given[target] == closed_stream)
                close(target);
            else if (dup2(given[target], target) < 0)
                _exit(127);
        }
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

int wait_program(pid_t child) {
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

} // namespace e2e
