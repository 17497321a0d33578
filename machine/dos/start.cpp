/* The start of a .COM: DOS enters at 100h with CS = DS = ES = SS = PSP and
 * all memory given to the program; this takes what it needs and runs main. */

int main(int argc, char **argv);

/* The memory check comes first, before the stack moves or .bss is
 * touched: PSP:0002 is the segment after the block DOS gave. The stack
 * goes above .bss, with the high word of ESP clear; the block is cut to
 * the program's paragraphs (4Ah) so that commands get the rest; the
 * static constructors run; main gets no arguments (a count of 0 and a
 * null list, since a DOS program takes none) and its result is the exit
 * status. */
asm(R"(
    .section .startup,"ax",@progbits
    .globl _start
_start:
    cld
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__com_paragraphs, %ax
    jb 3f
    cli
    movl $__stack_top, %esp
    sti
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw $__com_paragraphs, %bx
    movb $0x4A, %ah
    int $0x21
    movw $__init_array_start, %si
1:  cmpw $__init_array_end, %si
    jae 2f
    calll *(%si)
    addw $4, %si
    jmp 1b
2:  pushl $0
    pushl $0
    calll main
    movb $0x4C, %ah
    int $0x21
3:  movw $4f, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax
    int $0x21
4:  .ascii "Not enough memory\r\n$"
)");
