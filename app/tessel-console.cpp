// tessel-console PROGRAM.exe: runs a console program built by the workbench
// in the terminal window that runs this, through wine. The program's output
// goes to the window; then its exit code is shown and the window stays
// until a key is pressed. No shell is involved: the path reaches wine as one
// argument, whatever blanks, quotes or '$' it holds.
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

// Waits for one key press when a terminal is attached; returns at once otherwise.
void WaitForKey() {
  std::printf("Нажмите любую клавишу...");
  std::fflush(stdout);
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

int Run(char* program) {
  char wine[] = "wine";
  char* arguments[] = {wine, program, nullptr};
  pid_t child = 0;
  if (const int error = posix_spawnp(&child, wine, nullptr, nullptr, arguments, environ); error != 0) {
    std::printf("Не удалось запустить wine: %s\n", std::strerror(error));
    return 1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  std::printf("\n");
  if (WIFEXITED(status)) {
    std::printf("Программа завершилась с кодом %d\n", WEXITSTATUS(status));
    return 0;
  }
  std::printf("Программа прервана сигналом %d\n", WTERMSIG(status));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessel-console PROGRAM.exe\n");
    return 2;
  }
  const int status = Run(argv[1]);
  WaitForKey();
  return status;
}
