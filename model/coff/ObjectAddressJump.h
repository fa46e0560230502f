// Going to an address in the dump of an object-file section: an offset in
// the section or a step from the cursor, or an offset in the file, which
// may land in another section. An object file is mapped nowhere, so an RVA
// or a VA names no byte of it.
#pragma once

#include <string_view>

#include "model/image/AddressJump.h"

namespace tessel {

class TCOFFView;

// "20" or "off 20" an offset in the cursor's section, "+20" or "-20" a
// step from the cursor, "file 200" an offset in the file: a byte the dump
// shows, or why none.
TAddressJump ResolveObjectAddress(const TCOFFView& file, std::string_view text, TBytePlace cursor);

}  // namespace tessel
