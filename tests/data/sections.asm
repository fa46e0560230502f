; Three sections, symbols and relocations, for the object reader.
bits 32
section .text code
global _main
extern _puts
_main:
  push message
  call _puts
  add esp, 4
  mov eax, [counter]
  ret
section .data data
message: db "Привет", 0
counter: dd 7
section .bss bss
buffer: resb 64
