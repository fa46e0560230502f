// Composes, through the library alone, a console program that calls
// ExitProcess from kernel32.dll: the object file's .text becomes the code
// section, and an import section is laid out by hand beside it.
#pragma once

#include <cstdint>

#include "model/PEProject.h"

namespace tessel::test {

// Where the composed program expects its import address table: the code
// calls through the absolute address ImageBase + kHelloIatRva.
inline constexpr std::uint32_t kHelloImageBase = 0x400000;
inline constexpr std::uint32_t kHelloIatRva = 0x2000;

// Sets every header and both sections of image so that it validates clean.
void ComposeHelloImage(const TCOFFView& object, TPE& image);

}  // namespace tessel::test
