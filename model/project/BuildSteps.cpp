/*
 * Runs validation first and returns at once with any findings; a clean image then goes on only to
 * the load check or only to the writer, as `then` asks.
 */
#include "BuildSteps.h"

#include "model/image/PEImage.h"

namespace tessel {

TBuildOutcome ValidateThen(const TPE& image, TAfterValidation then, const TLoadCheckInputs& checkInputs,
                           const std::function<std::string()>& write) {
  TBuildOutcome outcome;
  outcome.findings = image.Findings();
  if (!outcome.findings.empty()) return outcome;
  if (then == TAfterValidation::CheckLoading) outcome.warnings = CheckLoadingPlaces(image, checkInputs);
  if (then == TAfterValidation::WriteExecutable) outcome.executable = write();
  return outcome;
}

}  // namespace tessel
