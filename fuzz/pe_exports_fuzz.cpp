// Any bytes as a library: the export reader either reads a table whose
// every name it then finds, or fails with the program's own error.
#include <cstdint>
#include <cstdlib>

#include "model/files/Error.h"
#include "model/checks/PEExports.h"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  if (!IsX86Image(file)) return 0;
  try {
    const TPEExports exports(file);
    for (const auto& name : exports.Names())
      if (!exports.HasName(name)) std::abort();
  } catch (const TesselError&) {
  }
  return 0;
}
