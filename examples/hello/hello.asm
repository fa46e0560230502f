; hello: a console program for Tessel.
;
; It writes one line to the console and exits with code 42. Its calls go
; through the import address table and its data is addressed absolutely, so
; the object file needs no relocation: Tessel places the sections where these
; addresses expect them (image base 400000h, the import section at 2000h,
; the data at 3000h).
bits 32

IMAGE_BASE      equ 0x00400000
IAT_GETSTDHANDLE equ IMAGE_BASE + 0x2000
IAT_WRITEFILE    equ IMAGE_BASE + 0x2004
IAT_EXITPROCESS  equ IMAGE_BASE + 0x2008
MESSAGE          equ IMAGE_BASE + 0x3000
WRITTEN          equ IMAGE_BASE + 0x3040
STD_OUTPUT_HANDLE equ -11

section .text code
global _start
_start:
  push STD_OUTPUT_HANDLE
  call [dword IAT_GETSTDHANDLE]
  push 0                        ; no overlapped I/O
  push dword WRITTEN            ; where WriteFile puts the count written
  push dword message_length
  push dword MESSAGE
  push eax                      ; the console
  call [dword IAT_WRITEFILE]
  push 42
  call [dword IAT_EXITPROCESS]

section .data data
message: db "Hello from Tessel!", 13, 10
message_length equ $ - message
