// Edits of section bytes as pieces, with undo and redo, chosen by the
// input and checked after each against the same edits on plain bytes.
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "support/EditSequence.h"

namespace {

std::uint32_t Word(const std::uint8_t* bytes) {
  return bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kStep = 10;  // what, two numbers and a value
  tessel::test::TEditSequence sequence;
  for (std::size_t at = 0; at + kStep <= size && at < 200 * kStep; at += kStep) {
    const std::uint8_t* step = data + at;
    if (step[0] % 8 == 6) {
      sequence.Undo();
    } else if (step[0] % 8 == 7) {
      sequence.Redo();
    } else {
      sequence.Edit(step[0], Word(step + 1), Word(step + 5), step[9]);
    }
    if (const std::string difference = sequence.Difference(); !difference.empty()) {
      std::fprintf(stderr, "after step %zu: %s differs\n", at / kStep, difference.c_str());
      std::abort();
    }
  }
  return 0;
}
