#include "memory/platform.h"

#include "app/zurvodat.h"
#include "base/ascii.h"
#include "platform/services.h"
#include "text/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

constexpr int log_handle = 3;

const memory_platform::RunInput* current_input;
// Static, not local to run: a local changed between setjmp and longjmp is not to be trusted.
memory_platform::RunResult current_run;
std::size_t file_position;
std::jmp_buf run_end;

struct Refusal {
    std::size_t taken;     // the bytes of the write that arrive
    services::Error error; // 0: the whole write arrives
};

// How much of a write of size bytes reaches standard output, and why the rest does not.
Refusal output_refusal(std::size_t size) {
    const memory_platform::RunInput& input = *current_input;
    const std::size_t handed = current_run.out.size() + current_run.refused.size();
    if (input.output_fails)
        return {0, ENOSPC};
    if (input.disk_room && current_run.out.size() + size > *input.disk_room)
        return {*input.disk_room - current_run.out.size(), ENOSPC};
    if (input.write_fails_at && *input.write_fails_at >= handed &&
        *input.write_fails_at < handed + size)
        return {0, EIO};
    return {size, 0};
}

} // namespace

namespace services {

OpenResult open_file(const char* name) {
    const std::vector<std::string>& names = current_input->names;
    const bool exact = std::find(names.begin(), names.end(), name) != names.end();
    const auto in_any_case =
        std::count_if(names.begin(), names.end(), [name](const std::string& entry) {
            return std::equal(
                entry.begin(), entry.end(), name, name + std::strlen(name),
                [](char a, char b) { return base::ascii_lower(a) == base::ascii_lower(b); });
        });
    if (!current_input->file || (!exact && in_any_case == 0))
        return {OpenOutcome::failed, -1, ENOENT};
    if (!exact && in_any_case > 1)
        return {OpenOutcome::in_several_letter_cases, -1, 0};
    file_position = 0;
    return {OpenOutcome::opened, log_handle, 0};
}

long read_file(int, void* into, std::size_t size, Error& error) {
    ++current_run.file_reads;
    const std::vector<std::uint8_t>& file = *current_input->file;
    const std::size_t got = std::min(size, file.size() - file_position);
    if (got < size && current_input->read_fails_short) {
        error = EIO;
        return -1;
    }
    // Not memcpy: an empty file has no data() to copy from, not even nothing.
    std::copy_n(file.data() + file_position, got, static_cast<std::uint8_t*>(into));
    file_position += got;
    current_run.file_bytes_read = file_position;
    return static_cast<long>(got);
}

void close_file(int) {}

bool is_same_file(int, Channel channel) {
    return channel == Channel::output ? current_input->output_is_the_log
                                      : current_input->error_is_the_log;
}

bool close_output(Error& error) {
    ++current_run.output_closes;
    if (!current_input->close_fails)
        return true;
    error = EIO;
    return false;
}

bool write_channel(Channel channel, const void* bytes, std::size_t size, Error& error) {
    const char* const text = static_cast<const char*>(bytes);
    if (channel == Channel::error) {
        current_run.err.append(text, size);
        return true;
    }
    const Refusal refusal = output_refusal(size);
    current_run.out.append(text, refusal.taken);
    if (refusal.error == 0)
        return true;
    current_run.refused.append(text + refusal.taken, size - refusal.taken);
    error = refusal.error;
    return false;
}

ScreenForm screen_form() {
    return current_input->screen_takes_utf8 ? ScreenForm::utf8 : ScreenForm::shift_jis;
}

int read_key() {
    const std::string& keys = current_input->keys;
    if (static_cast<std::size_t>(current_run.keys_read) == keys.size())
        return -1;
    return static_cast<unsigned char>(keys[current_run.keys_read++]);
}

const char* error_text(Error error) {
    return std::strerror(error);
}

// The core holds no resources a skipped frame would need to release, so leaving its frames by
// a jump is sound.
void exit_process(int status) {
    current_run.status = status;
    std::longjmp(run_end, 1); // NOLINT(cert-err52-cpp): the core has no exceptions to unwind by
}

} // namespace services

namespace memory_platform {

RunResult run(const std::vector<std::string>& arguments, const RunInput& input) {
    current_run = RunResult{-1, {}, {}, 0, 0, {}, 0, 0};
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    for (text::TextStream* stream : {&text::standard_output, &text::standard_error}) {
        stream->used = 0;
        stream->failed = false;
    }
    current_input = &input;
    file_position = 0;
    if (setjmp(run_end) == 0) // NOLINT(cert-err52-cpp): see exit_process
        zurvodat(static_cast<int>(arguments.size()), argv.data());
    return current_run;
}

} // namespace memory_platform
