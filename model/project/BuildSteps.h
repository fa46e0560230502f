// Build, Run and Load check as the main window and tessel-cli both run
// them: validation first, and only an image without findings goes on to
// the load check or to the executable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/checks/LoaderCheck.h"
#include "model/image/Findings.h"

namespace tessel {

class TPE;

enum class TAfterValidation { Nothing, CheckLoading, WriteExecutable };

struct TBuildOutcome {
  std::vector<TFinding> findings;     // when there are any, nothing else was done
  std::vector<TLoadWarning> warnings;  // what the load check found
  std::string executable;             // the path of the executable written
};

// checkInputs serve only CheckLoading. write makes the executable (where,
// and with which progress, is the caller's) and returns its path; it is
// called only for WriteExecutable.
TBuildOutcome ValidateThen(const TPE& image, TAfterValidation then, const TLoadCheckInputs& checkInputs = {},
                           const std::function<std::string()>& write = {});

}  // namespace tessel
