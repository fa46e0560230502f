/* Compiled by the mingw i686 compiler: a typical object of that tool chain. */
static int table[4] = {1, 2, 3, 4};
const char* greeting = "hello";

int sum(int n) {
  int s = 0;
  for (int i = 0; i < n && i < 4; ++i) s += table[i];
  return s;
}
