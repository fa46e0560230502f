#include "MappedFileShrink.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessel {
namespace {

// Made before any fault: the handler may only write what is ready.
char message[8192];
std::size_t messageLength = 0;
int exitStatus = 0;

void OnBusError(int signal, siginfo_t* info, void*) {
  if (info->si_code == BUS_ADRERR) {  // a page of a mapped file that is no longer there
    (void)!::write(STDERR_FILENO, message, messageLength);
    ::_exit(exitStatus);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void ExitWhenAMappedFileShrinks(const std::string& text, int status) {
  const std::string line = text + '\n';
  messageLength = std::min(line.size(), sizeof message);
  std::memcpy(message, line.data(), messageLength);
  exitStatus = status;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace tessel
