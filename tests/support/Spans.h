// Checks on the views the readers hand out, shared by the tests and the fuzzers.
#pragma once

#include <cstdint>
#include <span>

namespace tessel::test {

// Whether part lies within whole; an empty part lies anywhere.
inline bool Inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace tessel::test
