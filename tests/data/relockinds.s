# Assembled by the mingw i686 assembler (GNU as): relocations of other kinds
# than an address, an RVA and a section offset on operand fields, and an
# address on bytes that no operand holds.
  .text
  .globl _start
_start:
  .byte 0xB8
  .rva gv
  .byte 0x8B, 0x80
  .secrel32 tlsvar
  nop
  .long gv
  ret
  .data
  .long 0
gv:
  .long 1
  .section .tls$,"w"
tlsvar:
  .long 2
