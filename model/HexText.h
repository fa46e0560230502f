// Upper-case hexadecimal text, the number format of every view.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// The value zero-padded to at least digits digits; a wider value shows all of them.
std::string HexText(std::uint32_t value, int digits);
// A signed 16-bit value widened with its sign: -3 shows as FFFFFFFD.
std::string SignedHexText(std::int16_t value, int digits);

}  // namespace tessel
