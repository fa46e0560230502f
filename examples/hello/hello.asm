; hello: a console program for Tessel.
;
; It writes one line to the console and exits with code 42. The assembler
; knows neither where the import address table's cells will be nor where
; the data will lie: each call through a cell and each address of the data
; is left as a DIR32 relocation, five in all. In the workbench you write
; each field's address over it yourself: a cell's address (ImageBase + the
; cell's RVA) where the relocation names __imp__GetStdHandle@4,
; __imp__WriteFile@20 or __imp__ExitProcess@4, and where it names .data,
; the data section's address plus the offset the field already holds.
bits 32
extern __imp__GetStdHandle@4    ; the cells the loader fills with the functions' addresses
extern __imp__WriteFile@20
extern __imp__ExitProcess@4

STD_OUTPUT_HANDLE equ -11

section .text code
global _start
_start:
  push STD_OUTPUT_HANDLE
  call [__imp__GetStdHandle@4]
  push 0                        ; no overlapped I/O
  push dword written            ; where WriteFile puts the count written
  push dword message_length
  push dword message
  push eax                      ; the console
  call [__imp__WriteFile@20]
  push 42
  call [__imp__ExitProcess@4]

section .data data
message: db "Hello from Tessel!", 13, 10
message_length equ $ - message
align 4, db 0
written: dd 0
