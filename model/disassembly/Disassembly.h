// x86 instructions of one section's bytes, decoded by Zydis and written in
// Intel syntax, worked out only where they are looked at: a position is
// reached by decoding from a synchronisation point shortly before it, never
// from the section's start, so a section of any size opens and scrolls at
// the same cost. Operand fields and addresses are named by a TOperandNames:
// an object file's relocations, or an image's imports and sections.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// What names a field of an instruction or an address it uses.
class TOperandNames {
 public:
  virtual ~TOperandNames() = default;

  // The name that stands for the field of size bytes at offset from the
  // section's start, which holds value; none when nothing names it.
  virtual std::optional<std::string> FieldName(std::uint64_t offset, int size, std::uint32_t value) const;
  // What lies at an address an operand uses; empty when nothing is worth
  // saying. mustBeMapped: the instruction reads or jumps there, so an
  // address outside the image is a fault, not a number.
  virtual std::string AddressNote(std::uint64_t address, bool mustBeMapped) const;
  // What patches the bytes [offset, offset + size), a line each; empty for nothing.
  virtual std::string PatchHint(std::uint64_t offset, std::uint64_t size) const;
};

struct TInstruction {
  std::uint64_t offset = 0;  // from the section's start
  std::uint32_t length = 1;
  std::string text;  // Intel syntax, or "db XXh" for a byte that decodes to nothing
  std::string note;  // what the addresses it uses are; empty for nothing
  std::string hint;  // what patches its bytes; empty for nothing
  std::optional<std::uint64_t> target;  // a branch or call target inside the section, as an offset
};

class TDisassembly {
 public:
  // bytes: the section's, which must outlive the disassembly; base: the
  // address of its first byte (0 in an object file, the VA in an image);
  // starts: offsets known to begin an instruction, such as the symbols of
  // an object file's section. Decoding starts afresh at each of them, as
  // llvm-objdump does at symbols, even where the instruction before runs
  // on across one.
  TDisassembly(std::span<const std::uint8_t> bytes, std::uint64_t base,
               std::shared_ptr<const TOperandNames> names = nullptr, std::vector<std::uint64_t> starts = {});
  ~TDisassembly();
  TDisassembly(TDisassembly&&) noexcept;
  TDisassembly& operator=(TDisassembly&&) noexcept;

  std::uint64_t Size() const { return bytes_.size(); }
  std::uint64_t Base() const { return base_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // The offset of the instruction that covers offset (which must be below Size).
  std::uint64_t StartOf(std::uint64_t offset) const;
  // The offset of the instruction before the one at start; 0 for the first.
  std::uint64_t Previous(std::uint64_t start) const;
  // The length of the instruction at offset (below Size): 1 for a byte that decodes to nothing.
  std::uint32_t LengthAt(std::uint64_t offset) const;
  // Where the instruction after the one at start begins: at the end of
  // that one, or at a known start before its end.
  std::uint64_t Next(std::uint64_t start) const;
  // The instruction at offset (below Size), written out.
  TInstruction At(std::uint64_t offset) const;
  // Up to count instructions, from the one that covers offset on.
  std::vector<TInstruction> From(std::uint64_t offset, std::size_t count) const;

 private:
  struct TZydis;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t base_;
  std::shared_ptr<const TOperandNames> names_;
  std::vector<std::uint64_t> starts_;  // sorted, each below the size
  std::unique_ptr<TZydis> zydis_;
};

// One line of the listing: "OFFSET  BYTES  INSTRUCTION", the address as 8
// hex digits, then "; " and the note when there is one.
std::string DisassemblyLine(const TDisassembly& disassembly, const TInstruction& instruction);

// The bytes of an instruction as hex pairs separated by blanks.
std::string InstructionBytes(const TDisassembly& disassembly, const TInstruction& instruction);

// A number as an assembler writes it: below 10 as its digit, otherwise hex
// with an "h" and a leading 0 where it would begin with a letter.
std::string AsmNumber(std::uint32_t value);

}  // namespace tessel
