# Assembled by the mingw i686 assembler (GNU as).
  .text
  .globl _start
_start:
  movl $value, %eax
  ret
  .data
value:
  .long 0x11223344
