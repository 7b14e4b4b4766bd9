/* A flat MS-DOS .COM image: DOS loads the file at offset 100h of one 64 KiB segment, after the
   program segment prefix (PSP), with CS = DS = ES = SS and IP = 100h. The image holds code and
   initialized data; .bss and the stack follow it in memory only, and the start-up zeroes .bss. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 2048;

/* Fields of the PSP that the start-up reads. */
dos_psp_memory_top = 0x02; /* segment just past the memory DOS gave the program */
dos_psp_command_tail = 0x80; /* length byte, the tail, CR */

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Constructors would need a runtime to run them; the programs have none to run. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in the .COM image")
    dos_image_end = .;

    .bss (NOLOAD) : ALIGN(4) {
        dos_bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(4);
        dos_bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        . += STACK_SIZE;
        dos_stack_top = .;
    }
    /* What the program needs from its PSP on, in 16-byte paragraphs. */
    dos_memory_paragraphs = (dos_stack_top + 15) / 16;
    ASSERT(dos_stack_top <= 0xFFF0, "the program does not fit in one 64 KiB segment")

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}
