; exit7: the program of Tessel's tutorial, the smallest that runs.
;
; It pushes the exit code 7 and calls ExitProcess through its cell in the
; import address table. The assembler does not know where that cell will
; be: it leaves four zero bytes in the call and a DIR32 relocation that
; names __imp__ExitProcess@4. In the workbench you write the cell's
; address (ImageBase + the cell's RVA) over those zeros yourself.
bits 32
extern __imp__ExitProcess@4     ; the cell the loader fills with ExitProcess's address

section .text code
global _start
_start:
  push 7                        ; the exit code
  call [__imp__ExitProcess@4]   ; ExitProcess(7); it does not return
