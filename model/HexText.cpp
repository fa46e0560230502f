#include "HexText.h"

#include <cstdio>

namespace tessel {

std::string HexText(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string SignedHexText(std::int16_t value, int digits) {
  return HexText(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), digits);
}

}  // namespace tessel
