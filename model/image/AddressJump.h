// Reading an address a person types to go to (an offset in the current
// section, an RVA, a VA, an offset in the file or a step from the cursor)
// and finding the section byte it names, or saying why it names none.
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

enum class TAddressKind { VA, RVA, Offset, File, Step };

struct TTypedAddress {
  TAddressKind kind;
  std::int64_t value;  // a step may be negative
};

// Hexadecimal numbers: "va 401000" a VA, "rva 1000" an RVA, "off 20" an
// offset in the cursor's section, "file 200" an offset in the file, "+20"
// or "-20" a step from the cursor, a number alone of the kind bare.
// Letters in either case; blanks around the number, and a trailing "h",
// are allowed. None for a text that names no address: problem then says
// why, or stays empty when no number was typed at all.
std::optional<TTypedAddress> ReadAddress(std::string_view text, TAddressKind bare, std::string& problem);

// "00000020h", "-00000001h": a typed number as the messages show it.
std::string AddressShown(std::int64_t value);

// The byte at offset in a section of size bytes, named as the messages
// name it ("секции 1 «.text»"), or why none; what names the address typed.
TAddressJump OffsetInSection(int section, const std::string& sectionShown, std::uint64_t size, std::int64_t offset,
                             const std::string& what);

// In an image, a number alone is a VA.
TAddressJump ResolveAddress(const TPE& pe, std::string_view text, TBytePlace cursor);

}  // namespace tessel
