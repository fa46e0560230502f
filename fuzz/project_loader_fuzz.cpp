// Any bytes as a project file: reading fails only with the program's own
// errors, an image read completely saves back to the very same bytes, and
// the loader check reads any image, complete or not, without fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/files/Error.h"
#include "model/checks/LoaderCheck.h"
#include "model/image/PEImage.h"
#include "model/project/ProjectFile.h"
#include "model/files/Streams.h"

using namespace tessel;

namespace {

// No library folder: the check reads no file of this machine.
const TLoadCheckInputs kNoLibraries{};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  if (!ReadProjectMagic(stream)) return 0;
  TPE image;
  std::uint64_t imageStart = 0;
  try {
    ReadObjectFileName(stream);
    imageStart = stream.Position();
    image.LoadFromStream(stream);
  } catch (const TesselError&) {
    CheckLoading(image, kNoLibraries);
    return 0;
  }
  CheckLoading(image, kNoLibraries);
  TMemoryStream saved;
  image.SaveToStream(saved);
  const std::uint64_t imageEnd = stream.Position();
  if (saved.Size() != imageEnd - imageStart ||
      std::memcmp(saved.Bytes().data(), data + imageStart, saved.Bytes().size()) != 0)
    std::abort();
  return 0;
}
