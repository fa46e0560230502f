/* greet: the program of the tutorial's second chapter, compiled by a real
 * C compiler (i686-w64-mingw32-gcc -c, see examples/CMakeLists.txt).
 *
 * It writes one line to the console and exits with code 3. Each function
 * gets its own section (.text$Say, .text$start), so the call from start to
 * Say is a REL32 relocation; the greeting lies in .rdata, and its address
 * in start is a DIR32 relocation against the section symbol .rdata. The
 * three kernel32 functions are called through their cells in the import
 * address table (__imp__GetStdHandle@4 and the others), each a DIR32.
 * There is no C runtime: start is the entry point itself.
 */
#include <windows.h>

static const char greeting[] = "Hello from greet!\r\n";

void __attribute__((noinline)) Say(const char *text, DWORD length) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, NULL);
}

void start(void) {
  Say(greeting, sizeof greeting - 1);
  ExitProcess(3);
}
