// What stops an image that passes validation from loading or running: the
// layout the loader maps, the entry point, the data directories, the import
// table and absolute calls through cells outside the image. Validation
// judges the headers alone; this check follows the addresses into the
// sections' bytes, as a loader would.
#pragma once

#include <string>
#include <vector>

namespace tessel {

class TPE;

inline constexpr const char* kLoaderWarningPrefix = "Предупреждение: ";

// One line per obstacle, each beginning with kLoaderWarningPrefix; none for
// an image a loader would map, bind and start. Reads only inside the
// image's buffers, and its work is bounded by their size, whatever the
// addresses in them say.
std::vector<std::string> CheckLoading(const TPE& image);

}  // namespace tessel
