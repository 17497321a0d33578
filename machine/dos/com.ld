/* A tiny-model .COM: one segment from PSP:0100h, code and data loaded from
 * the file, .bss and the stack after them, all below 64 KiB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The deepest path measured under DOSBox used about 500 bytes of stack;
 * this leaves room for BIOS, driver and hardware interrupts on top. */
STACK_SIZE = 0x800;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __stack_top = ALIGN(__bss_end + STACK_SIZE, 16);
    __com_paragraphs = __stack_top / 16;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
ASSERT(__stack_top <= 0xFFFE, "code, data and stack do not fit in one 64 KiB segment")
