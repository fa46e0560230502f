; Relocations in code and in data against a section, a local label and an
; external with a long name, for the dump's marks of patched bytes.
bits 32
section .text code
extern _ExitProcess@4
global _start
_start:
  push dword [value]            ; DIR32 against .data at 2
  call _ExitProcess@4           ; REL32 at 7
  ret
section .data data
value: dd 42
pointer: dd _ExitProcess@4      ; DIR32 of the external at 4
next: dd pointer                ; DIR32 right behind it, at 8
