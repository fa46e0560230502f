// x86 instructions of one section's bytes, decoded by Zydis and written in
// Intel syntax as MASM reads it back, worked out only where they are looked
// at. Instruction starts are fixed by restart points: the known starts (an
// object file's symbols) and one anchor every kAnchorSpacing bytes, found by
// decoding a short way up to it. Decoding restarts at each of them, so the
// lines around any position are the same whether the listing is read from
// the start or reached by a jump, and a section of any size opens and
// scrolls at the same cost. Operand fields and addresses are named by a
// TOperandNames: an object file's relocations and symbols, or an image's
// imports and sections.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

// A symbol defined in the section: listed is false for the section's own
// symbol, which names targets that no other symbol precedes.
struct TLabel {
  std::uint64_t offset;
  std::string name;
  bool listed = true;
};

// What stands for a relocated field: "_f", "rva _gv", "secrel _tls". An
// address, the value a DIR32 or REL32 field receives, is an "offset" where
// it is an immediate.
struct TFieldName {
  std::string text;
  bool address = true;
};

// A relocation that no operand shows, given a line of its own.
struct TStrayPatch {
  std::uint64_t offset;  // from the section's start
  std::string text;
};

// What names a field of an instruction or an address it uses.
class TOperandNames {
 public:
  virtual ~TOperandNames() = default;

  // The name that stands for the field of size bytes at offset from the
  // section's start, which holds value; none when nothing names it.
  virtual std::optional<TFieldName> FieldName(std::uint64_t offset, int size, std::uint32_t value) const;
  // The symbols that the section defines, each below its size or not.
  virtual std::vector<TLabel> Labels() const;
  // The relocations that begin in [begin, end), each described; "why" says
  // why it stands alone.
  virtual std::vector<TStrayPatch> PatchesIn(std::uint64_t begin, std::uint64_t end, const std::string& why) const;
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
  std::vector<std::string> labels;  // the symbols defined at its offset
  std::vector<TStrayPatch> strays;  // relocations in its bytes that no operand shows
};

inline constexpr const char* kZeroRunText = "...";
inline constexpr const char* kNotOnAField = "не на поле операнда";
inline constexpr const char* kPastTheEnd = "за концом секции";

class TDisassembly {
 public:
  // bytes: the section's, which must outlive the disassembly unless keeper
  // keeps them; base: the address of its first byte (0 in an object file,
  // the VA in an image).
  // The names' labels are known starts of instructions: decoding starts
  // afresh at each of them, as llvm-objdump does at symbols, even where
  // the instruction before runs on across one.
  TDisassembly(std::span<const std::uint8_t> bytes, std::uint64_t base,
               std::shared_ptr<const TOperandNames> names = nullptr, std::shared_ptr<const void> keeper = nullptr);
  ~TDisassembly();
  TDisassembly(TDisassembly&&) noexcept;
  TDisassembly& operator=(TDisassembly&&) noexcept;

  // Runs of 16 zero bytes or more are one line, "...", unless listed is
  // set; the listing is made anew.
  void ListZeroRuns(bool listed);
  // What the section lacks, such as bytes past the end of the file; empty when nothing.
  const std::string& Notice() const { return notice_; }
  void SetNotice(std::string notice) { notice_ = std::move(notice); }

  std::uint64_t Size() const { return bytes_.size(); }
  std::uint64_t Base() const { return base_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // The offset of the instruction that covers offset (which must be below Size).
  std::uint64_t StartOf(std::uint64_t offset) const;
  // The offset of the instruction before the one at start; 0 for the first.
  std::uint64_t Previous(std::uint64_t start) const;
  // The length of the instruction at offset (below Size): 1 for a byte that decodes to nothing.
  std::uint32_t LengthAt(std::uint64_t offset) const;
  // The relocations that begin past the section's end.
  std::vector<TStrayPatch> PatchesPastTheEnd() const;
  // Where the instruction after the one at start begins: at the end of
  // that one, or at a known start before its end.
  std::uint64_t Next(std::uint64_t start) const;
  // The instruction at offset (below Size), written out.
  TInstruction At(std::uint64_t offset) const;
  // Up to count instructions, from the one that covers offset on.
  std::vector<TInstruction> From(std::uint64_t offset, std::size_t count) const;

 private:
  struct TZydis;
  // Where a zero run that begins at offset ends; offset itself when fewer than 16 zeros begin there.
  std::uint64_t ZeroRunEnd(std::uint64_t offset) const;
  // Where the zero bytes that end at offset begin.
  std::uint64_t ZerosBefore(std::uint64_t offset) const;
  std::uint64_t UnitEnd(std::uint64_t start) const;
  // The next start without the anchors: the end of the line at start or a known start before it.
  std::uint64_t NextWithoutAnchors(std::uint64_t start) const;
  std::uint64_t NextKnownStart(std::uint64_t after) const;
  // The first start at or past anchor k's place, decoded from a short way before it.
  std::uint64_t Anchor(std::uint64_t k) const;
  std::uint64_t NextAnchor(std::uint64_t after) const;
  // The last restart point at or before offset.
  std::uint64_t RestartBefore(std::uint64_t offset) const;
  // The symbol that names an offset of the section, with "+N" past it; empty when none precedes it.
  std::string TargetName(std::uint64_t offset) const;
  std::vector<std::string> LabelsAt(std::uint64_t offset) const;

  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const void> keeper_;
  std::uint64_t base_;
  std::shared_ptr<const TOperandNames> names_;
  std::vector<std::uint64_t> starts_;  // sorted, each below the size
  std::vector<TLabel> labels_;  // sorted by offset
  std::unique_ptr<TZydis> zydis_;
  bool collapseZeroRuns_ = true;
  std::string notice_;
  mutable std::unordered_map<std::uint64_t, std::uint64_t> anchors_;  // by number
  // Zero bytes found before, up to a byte that is not zero or the end: a huge run is scanned once.
  mutable std::uint64_t zerosBegin_ = 0, zerosEnd_ = 0;
  // The last instruction At() decoded, so that Next() after it need not decode it again.
  struct TDecoded {
    std::uint64_t offset = UINT64_MAX;
    std::uint32_t length = 0;
  };
  mutable TDecoded lastDecoded_;
};

// The lines of one instruction in the listing: its labels ("_start@0:"),
// the instruction's DisassemblyLine, then a line for each stray relocation.
std::vector<std::string> ListingLines(const TDisassembly& disassembly, const TInstruction& instruction);
// "OFFSET  ; TEXT"
std::string StrayPatchLine(const TDisassembly& disassembly, const TStrayPatch& patch);

// One line of the listing: "OFFSET  BYTES  INSTRUCTION", the address as 8
// hex digits, then "; " and the note when there is one.
std::string DisassemblyLine(const TDisassembly& disassembly, const TInstruction& instruction);

// The bytes of an instruction as hex pairs separated by blanks.
std::string InstructionBytes(const TDisassembly& disassembly, const TInstruction& instruction);

// A number as an assembler writes it: below 10 as its digit, otherwise hex
// with an "h" and a leading 0 where it would begin with a letter.
std::string AsmNumber(std::uint64_t value);
// The same with a "-" before a negative value.
std::string SignedAsmNumber(std::int64_t value);

}  // namespace tessel
