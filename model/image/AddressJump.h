// Reading an address a person types to go to (an offset in the current
// section, an RVA, a VA or a step from the cursor) and finding the section
// byte it names, or saying why it names none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

class TPE;

// Where the cursor is: the section shown and the offset in it.
struct TBytePlace {
  int section;
  std::uint32_t offset;
  bool operator==(const TBytePlace&) const = default;
};

// The byte the address names, or none; the message says in which section
// it lands, or why in none (or what in the text could not be read).
struct TAddressJump {
  std::optional<TBytePlace> place;
  std::string message;
};

// Hexadecimal numbers: "401000" or "va 401000" a VA, "rva 1000" an RVA,
// "off 20" an offset in the cursor's section, "+20" or "-20" a step from
// the cursor. Letters in either case; blanks around the number, and a
// trailing "h", are allowed.
TAddressJump ResolveAddress(const TPE& pe, std::string_view text, TBytePlace cursor);

}  // namespace tessel
