// The start-up of our MS-DOS .COM programs (platform/dos/start.cpp, with platform/dos/com.ld).
// It clears .bss, moves the stack into the image's own stack area, splits the command tail into
// arguments the way the DOS shell passes them (blanks and tabs separate words; there is no
// quoting) and calls dos_main, which each program defines.
#pragma once

// argv[0] is an empty string: DOS passes no program name in the tail. argv[argc] is null.
extern "C" [[noreturn]] void dos_main(int argc, const char* const argv[]);

// The command tail in the program segment prefix at 80h: its length, then its bytes, ended by
// a carriage return that the length does not count. Untouched by the start-up.
struct DosCommandTail {
    unsigned char length;
    char text[127];
};
extern "C" const DosCommandTail dos_psp_command_tail;

// Paragraphs (16 bytes) from the PSP to the top of the program's stack: all the memory the
// program uses. A symbol of the linker script, so only its address has a meaning.
extern "C" const char dos_memory_paragraphs[];
