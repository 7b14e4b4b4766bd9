// The entry point of our MS-DOS .COM programs. DOS starts a .COM image at offset 100h with
// CS = DS = ES = SS pointing at the PSP, SP near the top of the segment (or of what memory
// there is), and nothing else promised: no cleared memory, no direction flag, no upper halves
// of the 32-bit registers. The code below makes what the compiler's code assumes, in 16-bit
// instructions, and then leaves for C++.
#include "platform/dos/start.h"

asm(R"(
    .pushsection .text.start, "ax", @progbits
    .globl _start
    .code16
_start:
    cld
    # A 386 or later, for the 32-bit instructions: FLAGS bits 12 to 15 can't be cleared on
    # an 8086 or 80186, and bits 12 to 14 can't be set on an 80286 in real mode.
    pushfw
    popw %cx
    movw %cx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 1f
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0x7000, %ax
    jz 1f
    # The program needs all of its segment up to the top of its stack.
    movw dos_psp_memory_top, %ax
    movw %cs, %bx
    subw %bx, %ax
    movw $3f, %dx
    movw $(4f - 3f), %cx
    cmpw $dos_memory_paragraphs, %ax
    jb 2f
    movl $dos_stack_top, %esp
    movw $dos_bss_start, %di
    movw $dos_bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    .code16gcc
    jmp dos_startup
    .code16
    # Function 40h writes CX bytes from DS:DX to handle BX: standard error, as every message.
1:  movw $4f, %dx
    movw $(5f - 4f), %cx
2:  movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
3:  .ascii "Not enough memory\r\n"
4:  .ascii "Needs a 386 or later\r\n"
5:
    .code16gcc
    .popsection
)");

namespace {

// The tail's bytes at the same places, each blank or tab left as the NUL that ends a word.
char words[sizeof DosCommandTail::text + 1];
// argv[0], at most 64 words of a 127-byte tail, and the null pointer after them.
const char* arguments[1 + sizeof words / 2 + 1];

} // namespace

// Called from _start only, which the compiler can't see.
extern "C" [[noreturn, gnu::used]] void dos_startup() {
    const DosCommandTail& tail = dos_psp_command_tail;
    const unsigned length = tail.length < sizeof tail.text ? tail.length : sizeof tail.text;
    int argc = 0;
    arguments[argc++] = "";
    bool in_word = false;
    for (unsigned i = 0; i < length; ++i) {
        const char c = tail.text[i];
        if (c == '\r')
            break;
        if (c == ' ' || c == '\t') {
            in_word = false;
            continue;
        }
        words[i] = c;
        if (!in_word)
            arguments[argc++] = &words[i];
        in_word = true;
    }
    dos_main(argc, arguments);
}
