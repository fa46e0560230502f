; Calls an imported function the way C compilers without dllimport do: a
; plain call to its name, which the linker points at a jmp [cell] stub,
; and the name as a value, the stub's address.
bits 32
extern _ExitProcess@4

section .text code
global _start
_start:
  mov eax, 0x5EED5EED           ; bytes of its own, so the section is found by them
  push dword _ExitProcess@4     ; DIR32: the stub's address
  push 5
  call _ExitProcess@4           ; REL32: to the stub
