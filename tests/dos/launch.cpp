// LAUNCH.COM, the DOS test runner's helper. The DOS shell redirects standard input and output
// but not standard error, so
//   LAUNCH [-m PARAGRAPHS] ERRFILE PROGRAM [TAIL]
// creates (or empties) ERRFILE, makes it handle 2, runs PROGRAM (a file name with its
// extension; nothing is searched) with the rest of its own command tail passed on byte for
// byte, as the shell would have passed it, and ends with PROGRAM's exit code. With -m, it
// leaves only PARAGRAPHS (decimal) of free memory for PROGRAM and its environment, as a full
// machine would. And
//   LAUNCH -s TEXTFILE
// writes the text on the screen (80 columns by 25 rows, each row ended by CR LF) into TEXTFILE.
// Its own failures end with status 255 and a message on handle 2. Built by the dos preset,
// with the same start-up and linker script as zurvodat.com.
#include "base/number_format.h"
#include "platform/dos/start.h"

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
    char number[base::max_digits + 1] = {};
    base::format_decimal(number, error, 1, '0');
    say("LAUNCH: ");
    say(what);
    say(name);
    say(": DOS error ");
    say(number);
    say("\r\n");
    quit(launch_failed);
}

// The tail after the first words of ours, blanks before the next word included.
void pass_on_rest_of_tail(int words_of_ours) {
    const DosCommandTail& tail = dos_psp_command_tail;
    const unsigned length = tail.length < sizeof tail.text ? tail.length : sizeof tail.text;
    unsigned at = 0;
    for (int word = 0; word < words_of_ours; ++word) {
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

bool is_option(const char* argument, char letter) {
    return argument[0] == '-' && argument[1] == letter && argument[2] == '\0';
}

std::uint16_t decimal(const char* digits) {
    std::uint16_t value = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits)
        value = static_cast<std::uint16_t>(value * 10 + (*digits - '0'));
    return value;
}

// 48h with more paragraphs than there are fails and tells the largest free block in BX; a
// block of all of it but what is to stay free takes the rest away (the block left over costs
// one paragraph of its own).
void leave_free(std::uint16_t paragraphs) {
    std::uint16_t ax = 0x4800;
    std::uint16_t largest = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(largest) : : "cc", "memory");
    if (largest > paragraphs + 1) {
        bool failed;
        dos(0x4800, static_cast<std::uint16_t>(largest - paragraphs - 1), 0, nullptr, failed);
    }
}

constexpr std::uint16_t text_screen_segment = 0xB800;
constexpr unsigned screen_columns = 80;
constexpr unsigned screen_rows = 25;

// Each cell of the text screen is a character and its colours.
char screen_cells[screen_columns * screen_rows * 2];
char screen_text[screen_rows * (screen_columns + 2)];

[[noreturn]] void write_screen(const char* text_file) {
    const char* from = nullptr;
    char* to = screen_cells;
    std::size_t count = sizeof screen_cells;
    asm volatile("pushw %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(from), "+D"(to), "+c"(count)
                 : [segment] "r"(text_screen_segment)
                 : "memory");
    std::size_t size = 0;
    for (unsigned row = 0; row < screen_rows; ++row) {
        for (unsigned column = 0; column < screen_columns; ++column)
            screen_text[size++] = screen_cells[(row * screen_columns + column) * 2];
        screen_text[size++] = '\r';
        screen_text[size++] = '\n';
    }
    bool failed;
    const std::uint16_t handle = dos(0x3C00, 0, 0, text_file, failed);
    if (failed)
        fail("cannot create ", text_file, handle);
    dos(0x4000, handle, static_cast<std::uint16_t>(size), screen_text, failed);
    dos(0x3E00, handle, 0, nullptr, failed);
    quit(0);
}

} // namespace

extern "C" void dos_main(int argc, const char* const argv[]) {
    if (argc == 3 && is_option(argv[1], 's'))
        write_screen(argv[2]);
    const bool squeezed = argc > 2 && is_option(argv[1], 'm');
    const int first = squeezed ? 3 : 1;
    if (argc < first + 2) {
        say("usage: LAUNCH [-m PARAGRAPHS] ERRFILE PROGRAM [ARGUMENTS], or LAUNCH -s TEXTFILE\r\n");
        quit(launch_failed);
    }
    const char* const error_file = argv[first];
    const char* const program = argv[first + 1];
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
    if (squeezed)
        leave_free(decimal(argv[2]));
    pass_on_rest_of_tail(first + 1);
    const std::uint16_t exec_error = execute(program);
    if (exec_error != 0)
        fail("cannot run ", program, exec_error);
    // 4Dh: AL is the program's exit code.
    quit(dos(0x4D00, 0, 0, nullptr, failed) & 0xFF);
}
