// Composes the example programs through the library alone: the object
// file's code and data become image sections, an import section for
// kernel32.dll is laid out beside them by hand, and the complete program's
// relocated fields are written as the user writes them.
#pragma once

#include <cstdint>
#include <string>

#include "model/PEProject.h"

namespace tessel::examples {

// Where the composed program's parts lie.
inline constexpr std::uint32_t kImageBase = 0x400000;
inline constexpr std::uint32_t kCodeRva = 0x1000, kImportRva = 0x2000, kDataRva = 0x3000;
// The functions imported from kernel32.dll, in the order of their slots.
inline constexpr const char* kImports[] = {"GetStdHandle", "WriteFile", "ExitProcess"};

// Every header and section of a complete image, its relocated fields
// written: it validates clean and loads.
void ComposeHelloImage(const TCOFFView& object, TPE& image);

// An image half done: its headers are set as far as the DOS stub, the
// signature and the file header, and its sections hold the code and data,
// but the optional header and the import section are still missing and the
// relocated fields hold what the assembler left, so validation has
// findings that show what to do next.
void ComposeUnfinishedImage(const TCOFFView& object, TPE& image);

}  // namespace tessel::examples
