// LAUNCH.COM, the DOS test runner's helper. The DOS shell redirects standard input and output
// but not standard error, so
//   LAUNCH ERRFILE PROGRAM [TAIL]
// creates (or empties) ERRFILE, makes it handle 2, runs PROGRAM (a file name with its
// extension; nothing is searched) with the rest of its own command tail passed on byte for
// byte, as the shell would have passed it, and ends with PROGRAM's exit code. Its own failures
// end with status 255 and a message on handle 2. Built by the dos preset, with the same
// start-up and linker script as zurvodat.com.
#include "platform/dos/start.h"
#include "text/number_format.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint16_t error_handle = 2;
constexpr int launch_failed = 255;

// The parameter block of function 4Bh/00h (load and execute).
struct ExecParameters {
    std::uint16_t environment; // 0: a copy of ours
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
};

constexpr std::uint16_t psp_fcb1 = 0x5C;
constexpr std::uint16_t psp_fcb2 = 0x6C;

DosCommandTail child_tail;
ExecParameters parameters;
// The stack pointer across the exec, which DOS 2 did not keep; addressed through CS.
std::uint32_t saved_esp;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::uint16_t offset_of(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Calls an interrupt 21h function that takes AX, BX, CX and DS:DX; returns AX, which holds the
// DOS error code when failed is set.
std::uint16_t dos(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void* dx,
                  bool& failed) {
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(bx), "+c"(cx) : "d"(dx) : "memory");
    return ax;
}

void say(const char* text) {
    std::uint16_t size = 0;
    while (text[size] != '\0')
        ++size;
    bool failed;
    dos(0x4000, error_handle, size, text, failed);
}

[[noreturn]] void quit(int status) {
    bool failed;
    dos(static_cast<std::uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, nullptr, failed);
    __builtin_unreachable();
}

[[noreturn]] void fail(const char* what, const char* name, std::uint16_t error) {
    char number[text::max_digits + 1] = {};
    text::format_decimal(number, error, 1, '0');
    say("LAUNCH: ");
    say(what);
    say(name);
    say(": DOS error ");
    say(number);
    say("\r\n");
    quit(launch_failed);
}

// The tail after the first two words of ours, blanks before the next word included.
void pass_on_rest_of_tail() {
    const DosCommandTail& tail = dos_psp_command_tail;
    const unsigned length = tail.length < sizeof tail.text ? tail.length : sizeof tail.text;
    unsigned at = 0;
    for (int word = 0; word < 2; ++word) {
        while (at < length && is_blank(tail.text[at]))
            ++at;
        while (at < length && !is_blank(tail.text[at]) && tail.text[at] != '\r')
            ++at;
    }
    unsigned size = 0;
    while (at < length && tail.text[at] != '\r')
        child_tail.text[size++] = tail.text[at++];
    child_tail.length = static_cast<unsigned char>(size);
    child_tail.text[size] = '\r';
}

// Function 4Bh/00h; returns the DOS error code, or 0 once the program has run.
std::uint16_t execute(const char* program) {
    std::uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    parameters = {0, offset_of(&child_tail), segment, psp_fcb1, segment, psp_fcb2, segment};
    std::uint16_t ax = 0x4B00;
    const char* dx = program;
    ExecParameters* bx = &parameters;
    bool failed;
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:%c[saved]\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl %%cs:%c[saved], %%esp\n\t"
                 "movw %%bp, %%ds\n\t"
                 "movw %%bp, %%es\n\t"
                 "cld\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "=@ccc"(failed), "+d"(dx), "+b"(bx)
                 : [saved] "i"(&saved_esp)
                 : "ecx", "esi", "edi", "memory");
    return failed ? ax : 0;
}

} // namespace

extern "C" void dos_main(int argc, const char* const argv[]) {
    if (argc < 3) {
        say("usage: LAUNCH ERRFILE PROGRAM [ARGUMENTS]\r\n");
        quit(launch_failed);
    }
    const char* const error_file = argv[1];
    const char* const program = argv[2];
    bool failed;
    // 3Ch: create or empty, normal attributes; then 46h makes handle 2 the same file.
    const std::uint16_t handle = dos(0x3C00, 0, 0, error_file, failed);
    if (failed)
        fail("cannot create ", error_file, handle);
    const std::uint16_t error = dos(0x4600, handle, error_handle, nullptr, failed);
    if (failed)
        fail("cannot redirect to ", error_file, error);
    dos(0x3E00, handle, 0, nullptr, failed);
    // 4Ah: a .COM program owns all free memory; keep what this one uses, free the rest.
    const std::uint16_t kept = dos(0x4A00, offset_of(dos_memory_paragraphs), 0, nullptr, failed);
    if (failed)
        fail("cannot free memory for ", program, kept);
    pass_on_rest_of_tail();
    const std::uint16_t exec_error = execute(program);
    if (exec_error != 0)
        fail("cannot run ", program, exec_error);
    // 4Dh: AL is the program's exit code.
    quit(dos(0x4D00, 0, 0, nullptr, failed) & 0xFF);
}
