/* tally: the program of the tutorial's third chapter, compiled by the mingw
 * C compiler with -O2 (see examples/CMakeLists.txt).
 *
 * It runs a little program of operations kept in .data over a value,
 * counting the steps in .bss, prints the result through user32's
 * wsprintfA and kernel32's WriteFile and exits with the value. The switch
 * over the operations becomes a jump table in .rdata: addresses of code
 * inside data, each a DIR32 relocation. An unknown operation goes to Fail,
 * which gcc puts into the cold section .text.unlikely, a name too long for
 * the section header's eight bytes. It prints "tally: 40 after 8 steps"
 * and exits with code 40.
 */
#include <windows.h>

enum { ADD, SUB, MUL, HALF, SQUARE, NEGATE, KEEP };

static unsigned steps;  /* .bss */

int operations[][2] = {{ADD, 5}, {MUL, 3}, {SUB, 4}, {SQUARE, 0}, {HALF, 0}, {NEGATE, 0}, {ADD, 100}, {KEEP, 0}};

static void Write(const char *text, int length) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)length, &written, NULL);
}

__attribute__((cold, noinline)) static void Fail(int operation) {
  char text[48];
  Write(text, wsprintfA(text, "unknown operation %d\r\n", operation));
  ExitProcess(99);
}

__attribute__((noinline)) static int Apply(int operation, int value, int operand) {
  ++steps;
  switch (operation) {
    case ADD: return value + operand;
    case SUB: return value - operand;
    case MUL: return value * operand;
    case HALF: return value / 2;
    case SQUARE: return value * value;
    case NEGATE: return -value;
    case KEEP: return value;
  }
  Fail(operation);
  return 0;
}

void start(void) {
  char text[64];
  int value = 0;
  for (unsigned i = 0; i < sizeof operations / sizeof operations[0]; ++i)
    value = Apply(operations[i][0], value, operations[i][1]);
  Write(text, wsprintfA(text, "tally: %d after %u steps\r\n", value, steps));
  ExitProcess((UINT)value);
}
