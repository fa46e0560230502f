// Any bytes as a project file followed by its object file, as
// `tessel-cli check --loader` takes them: the project validated, and an
// image without findings checked for loading against the object's
// relocations and libraries made by the build. Reading the project fails
// only with the program's own errors; the check reads any image and any
// object without fault, and each of its lines is a warning.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/project/BuildSteps.h"
#include "model/coff/COFF.h"
#include "model/files/Error.h"
#include "model/image/PEImage.h"
#include "model/project/ProjectFile.h"
#include "model/files/Streams.h"

using namespace tessel;

namespace {

// The program's own folder with a kernel32.dll of one export, then the
// system folder with the libraries the export reader's seeds are made of.
const TLibraryFolders kLibraries{TESSEL_FUZZ_LIBRARIES "/program", {TESSEL_FUZZ_LIBRARIES}};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  if (!ReadProjectMagic(stream)) return 0;
  TPE image;
  try {
    ReadObjectFileName(stream);
    image.LoadFromStream(stream);
  } catch (const TesselError&) {
    return 0;  // tessel-cli refuses a project it cannot read
  }
  // Where the image ends, the object file begins; bytes that are no x86
  // object leave the relocations unverified, as a missing object does.
  const std::size_t imageEnd = static_cast<std::size_t>(stream.Position());
  const TCOFFView object(std::span<const std::uint8_t>(data + imageEnd, size - imageEnd));
  const TBuildOutcome outcome =
      ValidateThen(image, TAfterValidation::CheckLoading, {object.IsX86Object() ? &object : nullptr, kLibraries});
  Require(outcome.findings.empty() || outcome.warnings.empty());
  for (const TLoadWarning& warning : outcome.warnings) Require(warning.text.starts_with(kLoaderWarningPrefix));
  return 0;
}
