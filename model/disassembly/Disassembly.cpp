/*
 * Turns a section's bytes into listing lines on demand, one instruction at a time. TZydis holds
 * the decoder and the formatter, whose hooks receive a TFormatting through the formatter's user
 * data; each hook consults the TOperandNames for the instruction being written and records names
 * and notes that At then copies into its TInstruction. Instruction boundaries come from Next,
 * StartOf and RestartBefore, which combine the known starts, the zero runs and anchors cached in
 * anchors_. The zero-run cache (zerosBegin_, zerosEnd_) and lastDecoded_ are mutable state that
 * these const methods share. ListZeroRuns must clear the anchors because they depend on whether
 * zero runs are collapsed.
 */
#include "Disassembly.h"

#include <Zydis/Zydis.h>

#include <algorithm>
#include <type_traits>

#include "model/text/HexText.h"

namespace tessel {

namespace {

// Restart points every so many bytes bound the decoding that a jump into
// the listing costs; each is found by decoding from kSyncDistance bytes
// before it, which x86 code falls into step within.
constexpr std::uint64_t kAnchorSpacing = 512;
// An anchor is searched for by decoding from at most this many bytes before its place, or from a
// later known start.
constexpr std::uint64_t kSyncDistance = 128;
// A line of "..." needs at least this many zero bytes in a row; a shorter run is decoded as
// instructions.
constexpr std::uint64_t kShortestZeroRun = 16;
// A line of text holds a symbol's name, however long; past this the name is a fault of the file.
constexpr std::size_t kLongestText = std::size_t{1} << 20;

// A raw encoded field of an instruction. size is in bytes and is 0 when the instruction has no
// such field, which NameOf treats as nothing to name. value keeps only the low 32 bits.
struct TField {
  std::uint64_t offset;  // from the section's start
  int size;
  std::uint32_t value;
};

// The negation is done in unsigned arithmetic, so INT64_MIN gives 2^63 without signed overflow; -5
// gives 5.
std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

// The base class names nothing: without a TOperandNames subclass, every field shows as a plain
// number and no labels, notes, hints or stray relocations appear.
std::optional<TFieldName> TOperandNames::FieldName(std::uint64_t, int, std::uint32_t) const { return std::nullopt; }
std::vector<TLabel> TOperandNames::Labels() const { return {}; }
std::vector<TStrayPatch> TOperandNames::PatchesIn(std::uint64_t, std::uint64_t, const std::string&) const { return {}; }
std::string TOperandNames::AddressNote(std::uint64_t, bool) const { return {}; }
std::string TOperandNames::PatchHint(std::uint64_t, std::uint64_t) const { return {}; }

// Examples: 7 gives "7"; 255 gives "FF", which begins with a letter and so becomes "0FFh"; for a
// value above 32 bits, the high half is written first and the low half follows at eight digits, so
// zeros inside the number are kept.
std::string AsmNumber(std::uint64_t value) {
  if (value < 10) return std::to_string(value);
  const auto high = static_cast<std::uint32_t>(value >> 32);
  std::string digits = high != 0 ? HexText(high, 1) + HexText(static_cast<std::uint32_t>(value), 8)
                                 : HexText(static_cast<std::uint32_t>(value), 1);
  // Any hex letter sorts above '9', whatever its case, so this catches every digit string that
  // would read as a name.
  if (digits[0] > '9') digits.insert(digits.begin(), '0');
  return digits + "h";
}

// For example, -16 gives "-10h" and 16 gives "10h".
std::string SignedAsmNumber(std::int64_t value) { return (value < 0 ? "-" : "") + AsmNumber(Magnitude(value)); }

// The decoder and formatter, set up once per disassembly; the formatter's
// hooks write numbers as MASM reads them, put names in place of fields and
// collect notes on addresses.
struct TDisassembly::TZydis {
  using TRawImmediate = std::remove_cvref_t<decltype(ZydisDecodedInstruction{}.raw.imm[0])>;
  // formatMemory and printMnemonic hold the formatter's own functions that Hook replaced, so the
  // hooks can call them and then add to or adjust their output.
  ZydisDecoder decoder;
  ZydisFormatter formatter;
  ZydisFormatterFunc formatMemory = nullptr, printMnemonic = nullptr;

  // 32-bit code. FORCE_SIZE makes every memory operand carry its size ("dword ptr"), which MASM
  // needs when it reads the listing back.
  TZydis() {
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
    ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_FORCE_SIZE, ZYAN_TRUE);
    formatMemory = Hook(ZYDIS_FORMATTER_FUNC_FORMAT_OPERAND_MEM, &FormatMemory);
    printMnemonic = Hook(ZYDIS_FORMATTER_FUNC_PRINT_MNEMONIC, &PrintMnemonic);
    Hook(ZYDIS_FORMATTER_FUNC_PRINT_ADDRESS_ABS, &PrintAddress);
    Hook(ZYDIS_FORMATTER_FUNC_PRINT_DISP, &PrintDisp);
    Hook(ZYDIS_FORMATTER_FUNC_PRINT_IMM, &PrintImm);
    Hook(ZYDIS_FORMATTER_FUNC_PRE_OPERAND, &SkipNopRegister);
  }

  // ZydisFormatterSetHook takes the new function through the pointer and writes the one it
  // replaced back into it; that previous function is what gets returned.
  ZydisFormatterFunc Hook(ZydisFormatterFunction type, ZydisFormatterFunc hook) {
    const void* function = reinterpret_cast<const void*>(hook);
    ZydisFormatterSetHook(&formatter, type, &function);
    return reinterpret_cast<ZydisFormatterFunc>(const_cast<void*>(function));
  }

  // What the hooks of one instruction's formatting share.
  struct TFormatting {
    const TZydis& zydis;
    const TDisassembly& disassembly;
    std::uint64_t offset;  // the instruction's, from the section's start
    std::vector<std::string> notes;
    std::vector<std::uint64_t> namedFields;  // offsets of the fields a relocation's name stands in
    bool targetNamed = false;
  };

  // user_data is the TFormatting that At passes to ZydisFormatterFormatInstruction. It is valid
  // only during that call.
  static TFormatting& Of(ZydisFormatterContext* context) { return *static_cast<TFormatting*>(context->user_data); }

  // Zydis gives the displacement's size in bits, so dividing by 8 gives bytes. An instruction
  // without a displacement yields size 0.
  static TField Displacement(const TFormatting& f, const ZydisDecodedInstruction& i) {
    return {f.offset + i.raw.disp.offset, i.raw.disp.size / 8, static_cast<std::uint32_t>(i.raw.disp.value)};
  }

  // Counts the immediate operands before the current one to pick raw.imm[0] or raw.imm[1]. The
  // count is capped at 1 because there are only two raw slots; for "enter 10h,0", the second
  // operand reads imm[1].
  static const TRawImmediate& RawImmediate(const ZydisFormatterContext* context) {
    const auto before = std::count_if(context->operands, context->operand, [](const ZydisDecodedOperand& op) {
      return op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE;
    });
    return context->instruction->raw.imm[std::min<std::ptrdiff_t>(before, 1)];
  }

  // The raw field of an immediate operand: the instruction's first or second immediate.
  static TField Immediate(const TFormatting& f, const ZydisFormatterContext* context) {
    const auto& raw = RawImmediate(context);
    return {f.offset + raw.offset, raw.size / 8, static_cast<std::uint32_t>(raw.value.u)};
  }

  // The offsets of named fields are recorded so that At can keep the relocations behind them out
  // of the stray list.
  static std::optional<TFieldName> NameOf(TFormatting& f, const TField& field) {
    if (field.size == 0) return std::nullopt;
    auto name = f.disassembly.names_->FieldName(field.offset, field.size, field.value);
    if (name) f.namedFields.push_back(field.offset);
    return name;
  }

  // Append opens a new token of the given type. AppendToToken below extends the current one, which
  // is how the "w" joins the mnemonic.
  static ZyanStatus Append(ZydisFormatterBuffer* buffer, const std::string& text,
                           ZydisTokenType token = ZYDIS_TOKEN_SYMBOL) {
    ZYAN_CHECK(ZydisFormatterBufferAppend(buffer, token));
    return AppendToToken(buffer, text);
  }

  static ZyanStatus AppendToToken(ZydisFormatterBuffer* buffer, const std::string& text) {
    ZyanString* string = nullptr;
    ZYAN_CHECK(ZydisFormatterBufferGetString(buffer, &string));
    ZyanStringView view;
    ZYAN_CHECK(ZyanStringViewInsideBufferEx(&view, text.data(), text.size()));
    return ZyanStringAppend(string, &view);
  }

  // The formatter leaves out a zero displacement beside a register; a
  // relocated one is a placeholder and must show, so its operand is given
  // a displacement that is not zero, which PrintDisp then names.
  static ZyanStatus FormatMemory(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                 ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    const ZydisDecodedOperand* operand = context->operand;
    // Passing value 0 only asks whether a relocation names the displacement field. A displacement
    // that is not zero, or one that nothing names, is formatted as usual.
    if (operand->mem.disp.value != 0 ||
        !f.disassembly.names_->FieldName(Displacement(f, *context->instruction).offset,
                                         context->instruction->raw.disp.size / 8, 0))
      return f.zydis.formatMemory(formatter, buffer, context);
    // A copy carries the fake displacement so that the real operand is left untouched.
    // context->operand is restored afterwards because the formatter reads it again in later steps.
    ZydisDecodedOperand shown = *operand;
    shown.mem.disp.value = 1;
    context->operand = &shown;
    const ZyanStatus status = f.zydis.formatMemory(formatter, buffer, context);
    context->operand = operand;
    return status;
  }

  // The forms whose operand or address size a prefix changes without an
  // operand that shows it: a return, a push of a number or a segment
  // register, a loop that counts in CX. They take a "w", as MASM writes them.
  static bool SixteenBitForm(const ZydisDecodedInstruction& i, const ZydisDecodedOperand* operands) {
    // For example, an operand-size prefix before ret gives operand_width 16 and the line "retw". A
    // push or pop of a general register already shows its width through the register's name.
    switch (i.mnemonic) {
      case ZYDIS_MNEMONIC_RET: return i.operand_width == 16;
      case ZYDIS_MNEMONIC_PUSH:
      case ZYDIS_MNEMONIC_POP:
        return i.operand_width == 16 &&
               (operands[0].type == ZYDIS_OPERAND_TYPE_IMMEDIATE ||
                (operands[0].type == ZYDIS_OPERAND_TYPE_REGISTER &&
                 ZydisRegisterGetClass(operands[0].reg.value) == ZYDIS_REGCLASS_SEGMENT));
      case ZYDIS_MNEMONIC_LOOP:
      case ZYDIS_MNEMONIC_LOOPE:
      case ZYDIS_MNEMONIC_LOOPNE: return i.address_width == 16;
      default: return false;
    }
  }

  static ZyanStatus PrintMnemonic(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                  ZydisFormatterContext* context) {
    ZYAN_CHECK(Of(context).zydis.printMnemonic(formatter, buffer, context));
    return SixteenBitForm(*context->instruction, context->operands) ? AppendToToken(buffer, "w") : ZYAN_STATUS_SUCCESS;
  }

  // A hinting nop's register operand is part of its encoding, not something it uses.
  static ZyanStatus SkipNopRegister(const ZydisFormatter*, ZydisFormatterBuffer*, ZydisFormatterContext* context) {
    // operands points at the first operand, so every operand of a nop except the first is dropped
    // from the text.
    const bool skipped = context->instruction->mnemonic == ZYDIS_MNEMONIC_NOP && context->operand != context->operands;
    return skipped ? ZYDIS_STATUS_SKIP_TOKEN : ZYAN_STATUS_SUCCESS;
  }

  // FS and GS hold the thread's own blocks, not places in the image.
  static bool ThreadRelative(const ZydisDecodedOperand& operand) {
    return operand.type == ZYDIS_OPERAND_TYPE_MEMORY &&
           (operand.mem.segment == ZYDIS_REGISTER_FS || operand.mem.segment == ZYDIS_REGISTER_GS);
  }

  // An absolute memory address or a branch target.
  static ZyanStatus PrintAddress(const ZydisFormatter*, ZydisFormatterBuffer* buffer, ZydisFormatterContext* context) {
    // Order of choice: a relocation's name for the field, then a section label for a branch target
    // inside the section, then the bare number with an optional note. A named branch sets
    // targetNamed, so At leaves out result.target for it.
    TFormatting& f = Of(context);
    const bool memory = context->operand->type == ZYDIS_OPERAND_TYPE_MEMORY;
    const TField field = memory ? Displacement(f, *context->instruction) : Immediate(f, context);
    if (const auto name = NameOf(f, field)) {
      f.targetNamed = !memory;
      return Append(buffer, name->text);
    }
    ZyanU64 address = 0;
    const ZyanU64 runtime = context->runtime_address;
    // When no absolute address can be worked out, the raw displacement is used as the address.
    if (!ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(context->instruction, context->operand, runtime, &address)))
      address = static_cast<std::uint32_t>(context->operand->mem.disp.value);
    address &= 0xFFFFFFFF;  // the instruction pointer wraps at 4 GiB
    const TDisassembly& d = f.disassembly;
    // The check against base_ comes before the subtraction, so the unsigned difference cannot
    // wrap.
    if (!memory && address >= d.base_ && address - d.base_ < d.Size()) {
      if (const std::string target = d.TargetName(address - d.base_); !target.empty()) return Append(buffer, target);
    }
    // Addresses through FS or GS are offsets within a per-thread block, so asking the names about
    // them would describe some unrelated place.
    if (!ThreadRelative(*context->operand)) {
      const std::string note = d.names_->AddressNote(address, true);
      if (!note.empty()) f.notes.push_back(note);
    }
    return Append(buffer, AsmNumber(address), ZYDIS_TOKEN_ADDRESS_ABS);
  }

  // The displacement beside a base or index register, signed.
  static ZyanStatus PrintDisp(const ZydisFormatter*, ZydisFormatterBuffer* buffer, ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    // A named displacement is written as "+name", with no number.
    if (const auto name = NameOf(f, Displacement(f, *context->instruction))) return Append(buffer, "+" + name->text);
    const std::int64_t value = context->operand->mem.disp.value;
    return Append(buffer, (value < 0 ? "-" : "+") + AsmNumber(Magnitude(value)), ZYDIS_TOKEN_DISPLACEMENT);
  }

  // An immediate widened with its sign is the signed number it stands for;
  // any other is the unsigned number of its operand's width.
  static std::string ImmediateText(const ZydisFormatterContext* context) {
    const ZydisDecodedOperand& operand = *context->operand;
    const auto& raw = RawImmediate(context);
    // Example: "6A FF" (push) has a one-byte raw immediate sign-extended to the 32-bit operand
    // width, so it shows as "-1". "B8 FF FF FF FF" has a raw field as wide as the operand, so it
    // shows as "0FFFFFFFFh".
    const unsigned width = operand.imm.is_signed ? context->instruction->operand_width : operand.size;
    if (operand.imm.is_signed && raw.size != 0 && raw.size < width) return SignedAsmNumber(operand.imm.value.s);
    // A width of 0 or 64 and above takes every bit; this also avoids the undefined shift by 64.
    const std::uint64_t mask = width >= 64 || width == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    return AsmNumber(operand.imm.value.u & mask);
  }

  static ZyanStatus PrintImm(const ZydisFormatter*, ZydisFormatterBuffer* buffer, ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    const TField field = Immediate(f, context);
    // An immediate that stands for an address is written "offset name" so that MASM reads it as an
    // address and not as a memory load.
    if (const auto name = NameOf(f, field)) return Append(buffer, (name->address ? "offset " : "") + name->text);
    // Only a four-byte immediate can hold a whole 32-bit address. Such an immediate may just be a
    // number, so mustBeMapped is false here.
    if (field.size == 4) {
      const std::string note = f.disassembly.names_->AddressNote(field.value, false);
      if (!note.empty()) f.notes.push_back(note);
    }
    return Append(buffer, ImmediateText(context), ZYDIS_TOKEN_IMMEDIATE);
  }
};

// labels_ is initialised from names_, which works only because names_ is declared before labels_.
// A null names becomes the base TOperandNames, which names nothing.
TDisassembly::TDisassembly(std::span<const std::uint8_t> bytes, std::uint64_t base,
                           std::shared_ptr<const TOperandNames> names, std::shared_ptr<const void> keeper)
    : bytes_(bytes),
      keeper_(std::move(keeper)),
      base_(base),
      names_(names ? std::move(names) : std::make_shared<TOperandNames>()),
      labels_(names_->Labels()),
      zydis_(std::make_unique<TZydis>()) {
  // Labels at or past the end are dropped. The stable sort keeps the provider's order among labels
  // at the same offset, which TargetName relies on to pick the first listed one. starts_ is the
  // sorted offsets of the labels with duplicates removed.
  std::erase_if(labels_, [&](const TLabel& label) { return label.offset >= bytes_.size(); });
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const TLabel& a, const TLabel& b) { return a.offset < b.offset; });
  starts_.reserve(labels_.size());
  for (const TLabel& label : labels_) starts_.push_back(label.offset);
  starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
}

TDisassembly::~TDisassembly() = default;
TDisassembly::TDisassembly(TDisassembly&&) noexcept = default;
TDisassembly& TDisassembly::operator=(TDisassembly&&) noexcept = default;

// Anchors found with zero runs collapsed may lie at a run's end, so they are not valid once
// collapsing changes. The zero-run cache still holds because the bytes do not change.
void TDisassembly::ListZeroRuns(bool listed) {
  collapseZeroRuns_ = !listed;
  anchors_.clear();
}

std::uint32_t TDisassembly::LengthAt(std::uint64_t offset) const {
  // Serves Next right after At without decoding the instruction a second time.
  if (lastDecoded_.offset == offset) return lastDecoded_.length;
  ZydisDecodedInstruction instruction;
  const auto rest = bytes_.subspan(offset);
  // A byte that fails to decode counts as one byte, which matches the "db" line At writes for it.
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&zydis_->decoder, nullptr, rest.data(), rest.size(), &instruction)))
    return 1;
  return instruction.length;
}

std::uint64_t TDisassembly::ZeroRunEnd(std::uint64_t offset) const {
  if (!collapseZeroRuns_) return offset;
  // The cached run is reused only while at least 16 of its zeros remain from offset. Otherwise its
  // tail is decoded as ordinary instructions.
  if (zerosBegin_ <= offset && offset < zerosEnd_ && zerosEnd_ - offset >= kShortestZeroRun) return zerosEnd_;
  if (Size() - offset < kShortestZeroRun) return offset;
  const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  if (std::any_of(first, first + kShortestZeroRun, [](std::uint8_t b) { return b != 0; })) return offset;
  // Zeros up to the known zeros run on to their end: a huge run is scanned once.
  const bool before = offset < zerosBegin_ && zerosBegin_ < zerosEnd_;
  const auto stop = before ? bytes_.begin() + static_cast<std::ptrdiff_t>(zerosBegin_) : bytes_.end();
  const auto end = std::find_if(std::min(first + kShortestZeroRun, stop), stop, [](std::uint8_t b) { return b != 0; });
  zerosEnd_ = end == stop && before ? zerosEnd_ : static_cast<std::uint64_t>(end - bytes_.begin());
  zerosBegin_ = offset;
  return zerosEnd_;
}

// Scans backward for the last byte that is not zero. When offset lies in or at the end of the
// cached run, the scan starts from the run's beginning, and the beginning it finds is kept in the
// cache. The result is offset itself when the byte before it is not zero.
std::uint64_t TDisassembly::ZerosBefore(std::uint64_t offset) const {
  const bool known = zerosBegin_ < zerosEnd_ && zerosBegin_ <= offset && offset <= zerosEnd_;
  const std::uint64_t from = known ? zerosBegin_ : offset;
  const auto nonZero = std::find_if(std::make_reverse_iterator(bytes_.begin() + static_cast<std::ptrdiff_t>(from)),
                                    bytes_.rend(), [](std::uint8_t b) { return b != 0; });
  const auto begin = static_cast<std::uint64_t>(bytes_.rend() - nonZero);
  if (known) zerosBegin_ = begin;
  return begin;
}

// A collapsed zero run is one unit; any other unit is one instruction, or one byte where decoding
// fails.
std::uint64_t TDisassembly::UnitEnd(std::uint64_t start) const {
  const std::uint64_t zeros = ZeroRunEnd(start);
  return zeros > start ? zeros : start + LengthAt(start);
}

// The known start strictly after the given offset, or Size when there is none.
std::uint64_t TDisassembly::NextKnownStart(std::uint64_t after) const {
  const auto known = std::upper_bound(starts_.begin(), starts_.end(), after);
  return known != starts_.end() ? *known : Size();
}

std::uint64_t TDisassembly::NextWithoutAnchors(std::uint64_t start) const {
  return std::min(UnitEnd(start), NextKnownStart(start));
}

// Example: k = 3 has its place at 1536, and decoding begins at 1408 or at a later known start at
// or before 1536. The anchor is the first step that reaches or passes 1536, so an instruction or a
// zero run that crosses the place moves the anchor past it. Anchor 0 is always 0, and any anchor
// whose place lies at or past the end is Size.
std::uint64_t TDisassembly::Anchor(std::uint64_t k) const {
  const std::uint64_t place = k * kAnchorSpacing;
  if (k == 0 || place >= Size()) return std::min(place, Size());
  if (const auto found = anchors_.find(k); found != anchors_.end()) return found->second;
  std::uint64_t at = place - std::min(place, kSyncDistance);
  if (const auto known = std::upper_bound(starts_.begin(), starts_.end(), place); known != starts_.begin())
    at = std::max(at, *(known - 1));
  // Each step passes at least one byte: at most kSyncDistance steps.
  while (at < place) at = NextWithoutAnchors(at);
  anchors_.emplace(k, at);
  return at;
}

// An anchor past a zero run's start lies at the run's end, as do all the
// anchors inside the run: the nearest ones to after are enough to look at.
std::uint64_t TDisassembly::NextAnchor(std::uint64_t after) const {
  // Looks only at anchors k-1, k and k+1; Size stands for no later anchor.
  const std::uint64_t k = after / kAnchorSpacing;
  std::uint64_t next = Size();
  for (std::uint64_t j = k == 0 ? 0 : k - 1; j <= k + 1; ++j)
    if (const std::uint64_t anchor = Anchor(j); anchor > after) next = std::min(next, anchor);
  return next;
}

// Every restart point is a boundary, so no line runs across a known start or an anchor.
std::uint64_t TDisassembly::Next(std::uint64_t start) const {
  return std::min(NextWithoutAnchors(start), NextAnchor(start));
}

std::uint64_t TDisassembly::RestartBefore(std::uint64_t offset) const {
  std::uint64_t k = offset / kAnchorSpacing;
  // Anchor k may lie past offset when an instruction or a zero run crosses its place. The loop
  // then steps back, and it always ends because anchor 0 is 0. Example: offset 1540, anchor 3 at
  // 1542, byte 1535 not zero: ZerosBefore(1536) is 1536, so k becomes 2.
  std::uint64_t anchor = Anchor(k);
  while (anchor > offset) {
    // Only a zero run covers a whole anchor spacing: the anchors in it lie past it, those before its first byte not.
    const std::uint64_t zeros = ZerosBefore(k * kAnchorSpacing);
    k = std::min(k - 1, (zeros == 0 ? 0 : zeros - 1) / kAnchorSpacing);
    anchor = Anchor(k);
  }
  // A known start between the anchor and offset is a closer restart point.
  if (const auto known = std::upper_bound(starts_.begin(), starts_.end(), offset); known != starts_.begin())
    return std::max(anchor, *(known - 1));
  return anchor;
}

std::uint64_t TDisassembly::StartOf(std::uint64_t offset) const {
  // Walks forward from a restart point. The same walk is used for reading from the start and for a
  // jump, which is why both give the same lines.
  std::uint64_t at = RestartBefore(offset);
  for (;;) {
    const std::uint64_t next = Next(at);
    if (next > offset) return at;
    at = next;
  }
}

// The byte before start belongs to the previous line, so its start is that line's start.
std::uint64_t TDisassembly::Previous(std::uint64_t start) const { return start == 0 ? 0 : StartOf(start - 1); }

std::vector<TStrayPatch> TDisassembly::PatchesPastTheEnd() const {
  return names_->PatchesIn(Size(), UINT64_MAX, kPastTheEnd);
}

// Example: a label "_f" at 10h and offset 18h give "_f+8". Among several labels at that one
// offset, the first listed one is taken; the section's own symbol is used only where nothing else
// stands there.
std::string TDisassembly::TargetName(std::uint64_t offset) const {
  const auto after = std::upper_bound(labels_.begin(), labels_.end(), offset,
                                      [](std::uint64_t at, const TLabel& label) { return at < label.offset; });
  if (after == labels_.begin()) return {};
  // Of several symbols at one place, the first listed one.
  auto label = after - 1;
  const auto first = std::find_if(labels_.begin(), after, [&](const TLabel& l) { return l.offset == label->offset; });
  label = std::find_if(first, after, [](const TLabel& l) { return l.listed; });
  if (label == after) label = first;
  return label->name + (offset == label->offset ? "" : "+" + AsmNumber(offset - label->offset));
}

// Only listed labels are returned, so the section's own symbol never gets a label line.
std::vector<std::string> TDisassembly::LabelsAt(std::uint64_t offset) const {
  std::vector<std::string> names;
  const auto first = std::lower_bound(labels_.begin(), labels_.end(), offset,
                                      [](const TLabel& label, std::uint64_t at) { return label.offset < at; });
  for (auto label = first; label != labels_.end() && label->offset == offset; ++label)
    if (label->listed) names.push_back(label->name);
  return names;
}

TInstruction TDisassembly::At(std::uint64_t offset) const {
  TInstruction result;
  result.offset = offset;
  result.labels = LabelsAt(offset);
  // The line's length runs to Next, which can stop it at a known start inside the run, and is
  // capped to fit a uint32.
  if (const std::uint64_t zeros = ZeroRunEnd(offset); zeros > offset) {
    result.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(Next(offset) - offset, UINT32_MAX));
    result.text = kZeroRunText;
    result.note = "нулевые байты: " + AsmNumber(result.length);
    result.strays = names_->PatchesIn(offset, offset + result.length, kNotOnAField);
    return result;
  }
  ZydisDecodedInstruction instruction;
  ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
  const auto rest = bytes_.subspan(offset);
  // A byte that does not decode becomes a "db" line; length keeps its default of 1.
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&zydis_->decoder, rest.data(), rest.size(), &instruction, operands))) {
    result.text = "db " + AsmNumber(rest[0]);
    result.hint = names_->PatchHint(offset, 1);
    result.strays = names_->PatchesIn(offset, offset + 1, kNotOnAField);
    return result;
  }
  result.length = instruction.length;
  lastDecoded_ = {offset, instruction.length};
  result.hint = names_->PatchHint(offset, instruction.length);
  const std::uint8_t shownOperands = instruction.operand_count_visible;
  // The hooks fill this in during the formatting call below, and At reads it back afterwards.
  TZydis::TFormatting formatting{*zydis_, *this, offset, {}, {}};
  const std::uint64_t address = base_ + offset;
  // Most lines fit the first buffer; one with a long name is formatted again in a bigger one.
  char shortText[256];
  std::string longText;
  char* text = shortText;
  std::size_t room = sizeof shortText;
  ZyanStatus status = ZYAN_STATUS_FAILED;
  // Notes and named fields are cleared before each try because the hooks add to them again. The
  // buffer grows fourfold (256, 1024, and so on) until kLongestText.
  for (;;) {
    formatting.notes.clear();
    formatting.namedFields.clear();
    status = ZydisFormatterFormatInstruction(&zydis_->formatter, &instruction, operands, shownOperands, text, room,
                                             address, &formatting);
    if (status != ZYAN_STATUS_INSUFFICIENT_BUFFER_SIZE || room >= kLongestText) break;
    longText.resize(room * 4);
    text = longText.data();
    room = longText.size();
  }
  // A formatting failure, including running out of room, falls back to the same "db" line as a
  // failed decode.
  result.text = ZYAN_SUCCESS(status) ? std::string(text) : "db " + AsmNumber(rest[0]);
  for (const auto& note : formatting.notes) result.note += (result.note.empty() ? "" : ", ") + note;
  // Relocations whose field an operand already names are left out of the strays; the rest are
  // listed on lines of their own.
  for (TStrayPatch& patch : names_->PatchesIn(offset, offset + result.length, kNotOnAField))
    if (std::find(formatting.namedFields.begin(), formatting.namedFields.end(), patch.offset) ==
        formatting.namedFields.end())
      result.strays.push_back(std::move(patch));
  // A target is kept only for a relative first operand that no relocation named and that lands
  // inside the section.
  if (!formatting.targetNamed && shownOperands > 0 && operands[0].type == ZYDIS_OPERAND_TYPE_IMMEDIATE &&
      operands[0].imm.is_relative) {
    ZyanU64 target = 0;
    if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&instruction, &operands[0], address, &target)) && target >= base_ &&
        target - base_ < Size())
      result.target = target - base_;
  }
  return result;
}

std::vector<TInstruction> TDisassembly::From(std::uint64_t offset, std::size_t count) const {
  std::vector<TInstruction> instructions;
  if (offset >= Size()) return instructions;
  // Starts at the line that covers offset, even when offset lies inside it.
  for (std::uint64_t at = StartOf(offset); at < Size() && instructions.size() < count;) {
    instructions.push_back(At(at));
    at = Next(at);
  }
  return instructions;
}

std::string InstructionBytes(const TDisassembly& disassembly, const TInstruction& instruction) {
  // A collapsed zero run shows a fixed pattern instead of all its bytes.
  if (instruction.text == kZeroRunText) return "00 00 00 ..";
  std::string text;
  for (const std::uint8_t byte : disassembly.Bytes().subspan(instruction.offset, instruction.length)) {
    if (!text.empty()) text += ' ';
    text += HexText(byte, 2);
  }
  return text;
}

std::string DisassemblyLine(const TDisassembly& disassembly, const TInstruction& instruction) {
  // The longest x86 instruction is 15 bytes: 44 characters of pairs and blanks.
  constexpr std::size_t kBytesWidth = 3 * 15 - 1;
  std::string bytes = InstructionBytes(disassembly, instruction);
  // Pads the byte column to 44 characters so the instruction text lines up; a longer byte string
  // is not cut.
  bytes.resize(std::max(bytes.size(), kBytesWidth), ' ');
  // The address is written in 32 bits.
  std::string line = HexText(static_cast<std::uint32_t>(disassembly.Base() + instruction.offset), 8) + "  " + bytes +
                     "  " + instruction.text;
  if (!instruction.note.empty()) line += " ; " + instruction.note;
  return line;
}

std::string StrayPatchLine(const TDisassembly& disassembly, const TStrayPatch& patch) {
  return HexText(static_cast<std::uint32_t>(disassembly.Base() + patch.offset), 8) + "  ; " + patch.text;
}

// Labels come first, then the instruction's line, then one line for each stray relocation.
std::vector<std::string> ListingLines(const TDisassembly& disassembly, const TInstruction& instruction) {
  std::vector<std::string> lines;
  for (const std::string& label : instruction.labels) lines.push_back(label + ":");
  lines.push_back(DisassemblyLine(disassembly, instruction));
  for (const TStrayPatch& patch : instruction.strays) lines.push_back(StrayPatchLine(disassembly, patch));
  return lines;
}

}  // namespace tessel
