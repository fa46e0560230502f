// Reading a file through a private mapping (a project's sections read in
// place) faults with SIGBUS when another program cuts the file short
// meanwhile: the pages past its new end are gone. A program that reads
// files so calls this once: such a fault then writes message and a line
// end to the standard error and ends the process with status, instead of
// crashing with a bus error. Any other SIGBUS keeps its usual effect.
#pragma once

#include <string>

namespace tessel {

void ExitWhenAMappedFileShrinks(const std::string& message, int status);

}  // namespace tessel
