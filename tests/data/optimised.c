/* A small program as gcc -O2 leaves it: a jump table in .rdata, a cold
 * function in .text.unlikely, .data, .bss, and functions of kernel32.dll
 * and user32.dll. The load check's table of broken projects is made from it. */
#include <windows.h>

static int calls;           /* .bss */
int scale = 3;              /* .data */

__attribute__((cold, noinline)) static void Fail(const char* why) {
  MessageBoxA(0, why, "optimised", MB_OK);
  ExitProcess(3);
}

__attribute__((noinline)) static int Step(int kind, int value) {
  ++calls;
  switch (kind) {
    case 0: return value + scale;
    case 1: return value * scale;
    case 2: return value - 7;
    case 3: return value << 2;
    case 4: return value ^ 0x55;
    case 5: return value / 3;
    case 6: return -value;
  }
  Fail("unknown step");
  return 0;
}

void __stdcall start(void) {
  char text[64];
  int value = 1;
  for (int kind = 0; kind < 7; ++kind) value = Step(kind, value);
  DWORD written;
  const int length = wsprintfA(text, "%d after %d steps\n", value, calls);
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)length, &written, 0);
  ExitProcess(0);
}
