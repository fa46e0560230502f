#include "Disassembly.h"

#include <Zydis/Zydis.h>

#include <algorithm>

#include "model/text/HexText.h"

namespace tessel {

namespace {

// How far before a position decoding starts. x86 code falls into step
// within a few instructions whatever byte decoding starts on; the point is
// rounded down to 16 bytes so that all the positions near each other see
// the same instructions.
constexpr std::uint64_t kSyncDistance = 128;
constexpr std::uint64_t kSyncAlignment = 16;

struct TField {
  std::uint64_t offset;  // from the section's start
  int size;
  std::uint32_t value;
};

}  // namespace

std::optional<std::string> TOperandNames::FieldName(std::uint64_t, int, std::uint32_t) const { return std::nullopt; }
std::string TOperandNames::AddressNote(std::uint64_t, bool) const { return {}; }
std::string TOperandNames::PatchHint(std::uint64_t, std::uint64_t) const { return {}; }

std::string AsmNumber(std::uint32_t value) {
  if (value < 10) return std::to_string(value);
  std::string digits = HexText(value, 1);
  if (digits[0] > '9') digits.insert(digits.begin(), '0');
  return digits + "h";
}

// The decoder and formatter, set up once per disassembly; the formatter's
// hooks put names in place of fields and collect notes on addresses.
struct TDisassembly::TZydis {
  ZydisDecoder decoder;
  ZydisFormatter formatter;
  ZydisFormatterFunc formatMemory = nullptr, printAddress = nullptr, printDisp = nullptr, printImm = nullptr;

  TZydis() {
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
    ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_FORCE_SIZE, ZYAN_TRUE);
    ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_IMM_PADDING, ZYDIS_PADDING_DISABLED);
    ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_HEX_PREFIX, 0);
    ZydisFormatterSetProperty(&formatter, ZYDIS_FORMATTER_PROP_HEX_SUFFIX, reinterpret_cast<ZyanUPointer>("h"));
    formatMemory = Hook(ZYDIS_FORMATTER_FUNC_FORMAT_OPERAND_MEM, &FormatMemory);
    printAddress = Hook(ZYDIS_FORMATTER_FUNC_PRINT_ADDRESS_ABS, &PrintAddress);
    printDisp = Hook(ZYDIS_FORMATTER_FUNC_PRINT_DISP, &PrintDisp);
    printImm = Hook(ZYDIS_FORMATTER_FUNC_PRINT_IMM, &PrintImm);
  }

  ZydisFormatterFunc Hook(ZydisFormatterFunction type, ZydisFormatterFunc hook) {
    const void* function = reinterpret_cast<const void*>(hook);
    ZydisFormatterSetHook(&formatter, type, &function);
    return reinterpret_cast<ZydisFormatterFunc>(const_cast<void*>(function));
  }

  // What the hooks of one instruction's formatting share.
  struct TFormatting {
    const TZydis& zydis;
    const TOperandNames& names;
    std::uint64_t offset;  // the instruction's, from the section's start
    std::vector<std::string> notes;
    bool targetNamed = false;
  };

  static TFormatting& Of(ZydisFormatterContext* context) { return *static_cast<TFormatting*>(context->user_data); }

  static TField Displacement(const TFormatting& f, const ZydisDecodedInstruction& i) {
    return {f.offset + i.raw.disp.offset, i.raw.disp.size / 8, static_cast<std::uint32_t>(i.raw.disp.value)};
  }

  // The raw field of an immediate operand: the instruction's first or second immediate.
  static TField Immediate(const TFormatting& f, const ZydisFormatterContext* context) {
    const auto before = std::count_if(context->operands, context->operand, [](const ZydisDecodedOperand& op) {
      return op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE;
    });
    const auto& raw = context->instruction->raw.imm[std::min<std::ptrdiff_t>(before, 1)];
    return {f.offset + raw.offset, raw.size / 8, static_cast<std::uint32_t>(raw.value.u)};
  }

  static std::optional<std::string> NameOf(const TFormatting& f, const TField& field) {
    if (field.size == 0) return std::nullopt;
    return f.names.FieldName(field.offset, field.size, field.value);
  }

  static ZyanStatus Append(ZydisFormatterBuffer* buffer, const std::string& text) {
    ZYAN_CHECK(ZydisFormatterBufferAppend(buffer, ZYDIS_TOKEN_SYMBOL));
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
    if (operand->mem.disp.value != 0 || !NameOf(f, Displacement(f, *context->instruction)))
      return f.zydis.formatMemory(formatter, buffer, context);
    ZydisDecodedOperand shown = *operand;
    shown.mem.disp.value = 1;
    context->operand = &shown;
    const ZyanStatus status = f.zydis.formatMemory(formatter, buffer, context);
    context->operand = operand;
    return status;
  }

  // An absolute memory address or a branch target.
  static ZyanStatus PrintAddress(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                                 ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    const bool memory = context->operand->type == ZYDIS_OPERAND_TYPE_MEMORY;
    const TField field = memory ? Displacement(f, *context->instruction) : Immediate(f, context);
    if (const auto name = NameOf(f, field)) {
      f.targetNamed = !memory;
      return Append(buffer, *name);
    }
    ZyanU64 address = 0;
    if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(context->instruction, context->operand, context->runtime_address, &address))) {
      const std::string note = f.names.AddressNote(address, true);
      if (!note.empty()) f.notes.push_back(note);
    }
    return f.zydis.printAddress(formatter, buffer, context);
  }

  // The displacement beside a base or index register.
  static ZyanStatus PrintDisp(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                              ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    if (const auto name = NameOf(f, Displacement(f, *context->instruction))) return Append(buffer, "+" + *name);
    return f.zydis.printDisp(formatter, buffer, context);
  }

  static ZyanStatus PrintImm(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                             ZydisFormatterContext* context) {
    TFormatting& f = Of(context);
    const TField field = Immediate(f, context);
    if (const auto name = NameOf(f, field)) return Append(buffer, "offset " + *name);
    if (field.size == 4) {
      const std::string note = f.names.AddressNote(field.value, false);
      if (!note.empty()) f.notes.push_back(note);
    }
    return f.zydis.printImm(formatter, buffer, context);
  }
};

TDisassembly::TDisassembly(std::span<const std::uint8_t> bytes, std::uint64_t base,
                           std::shared_ptr<const TOperandNames> names, std::vector<std::uint64_t> starts)
    : bytes_(bytes),
      base_(base),
      names_(names ? std::move(names) : std::make_shared<TOperandNames>()),
      starts_(std::move(starts)),
      zydis_(std::make_unique<TZydis>()) {
  std::erase_if(starts_, [&](std::uint64_t start) { return start >= bytes_.size(); });
  std::sort(starts_.begin(), starts_.end());
  starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
}

TDisassembly::~TDisassembly() = default;
TDisassembly::TDisassembly(TDisassembly&&) noexcept = default;
TDisassembly& TDisassembly::operator=(TDisassembly&&) noexcept = default;

std::uint32_t TDisassembly::LengthAt(std::uint64_t offset) const {
  ZydisDecodedInstruction instruction;
  const auto rest = bytes_.subspan(offset);
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&zydis_->decoder, nullptr, rest.data(), rest.size(), &instruction)))
    return 1;
  return instruction.length;
}

std::uint64_t TDisassembly::Next(std::uint64_t start) const {
  const std::uint64_t end = start + LengthAt(start);
  const auto known = std::upper_bound(starts_.begin(), starts_.end(), start);
  return known != starts_.end() && *known < end ? *known : end;
}

std::uint64_t TDisassembly::StartOf(std::uint64_t offset) const {
  std::uint64_t at = offset < kSyncDistance ? 0 : (offset - kSyncDistance) / kSyncAlignment * kSyncAlignment;
  if (const auto known = std::upper_bound(starts_.begin(), starts_.end(), offset); known != starts_.begin())
    at = std::max(at, *(known - 1));
  // Each step passes at least one byte, so this ends within kSyncDistance + kSyncAlignment steps.
  for (;;) {
    const std::uint64_t next = Next(at);
    if (next > offset) return at;
    at = next;
  }
}

std::uint64_t TDisassembly::Previous(std::uint64_t start) const { return start == 0 ? 0 : StartOf(start - 1); }

TInstruction TDisassembly::At(std::uint64_t offset) const {
  TInstruction result;
  result.offset = offset;
  result.hint = names_->PatchHint(offset, LengthAt(offset));
  ZydisDecodedInstruction instruction;
  ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
  const auto rest = bytes_.subspan(offset);
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&zydis_->decoder, rest.data(), rest.size(), &instruction, operands))) {
    result.text = "db " + HexText(rest[0], 2) + "h";
    return result;
  }
  result.length = instruction.length;
  TZydis::TFormatting formatting{*zydis_, *names_, offset, {}};
  char text[256];
  const std::uint64_t address = base_ + offset;
  ZydisFormatterFormatInstruction(&zydis_->formatter, &instruction, operands, instruction.operand_count_visible, text,
                                  sizeof text, address, &formatting);
  result.text = text;
  for (const auto& note : formatting.notes) result.note += (result.note.empty() ? "" : ", ") + note;
  if (!formatting.targetNamed && instruction.operand_count_visible > 0 && operands[0].type == ZYDIS_OPERAND_TYPE_IMMEDIATE &&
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
  for (std::uint64_t at = StartOf(offset); at < Size() && instructions.size() < count;) {
    instructions.push_back(At(at));
    at = Next(at);
  }
  return instructions;
}

std::string InstructionBytes(const TDisassembly& disassembly, const TInstruction& instruction) {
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
  bytes.resize(std::max(bytes.size(), kBytesWidth), ' ');
  std::string line = HexText(static_cast<std::uint32_t>(disassembly.Base() + instruction.offset), 8) + "  " + bytes +
                     "  " + instruction.text;
  if (!instruction.note.empty()) line += " ; " + instruction.note;
  return line;
}

}  // namespace tessel
