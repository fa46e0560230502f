; Exits with code 42 through ExitProcess. The call goes through the absolute
; address of the import address table slot, so the object needs no relocation.
bits 32
section .text
global _start
_start:
  push 42
  call [dword 0x00402000]
