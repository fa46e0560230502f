// «Применить поправки»: every relocated field gets the value the
// relocation check expects, found the way that check finds it; and
// «Скомпоновать всё», the three steps in turn.
#include "LinkerParts.h"
#include "model/checks/LoaderCheckParts.h"
#include "model/coff/ObjectPlacement.h"
#include "model/coff/SectionLayout.h"

namespace tessel {
namespace {

constexpr std::uint16_t kAbsolute = 0x0000, kDir32 = 0x0006, kDir32NB = 0x0007, kSection = 0x000A, kSecRel = 0x000B,
                        kRel32 = 0x0014;

bool Computable(std::uint16_t type) {
  return type == kAbsolute || type == kDir32 || type == kDir32NB || type == kSection || type == kSecRel || type == kRel32;
}

// A relocation of a kind no step computes, in a section the layout keeps, stops the step before it writes.
void RefuseUnknownKinds(const TCOFFView& object) {
  for (const TLayoutGroup& group : LayOutObject(object).groups)
    for (const TLayoutPiece& piece : group.pieces) {
      const TRelocationPatches patches(object, piece.section);
      for (const TRelocationPatch& patch : patches.All())
        if (!Computable(patch.type))
          throw TesselError("Поправку " + PatchTypeName(patch.type) + " в " + std::to_string(piece.section) + "-й секции «" +
                            ObjectSectionName(object, *object.GetSectionHeader(piece.section)) + "» по смещению " +
                            Hex32(patch.offset) + " компоновщик вычислить не умеет");
    }
}

std::vector<TExpectedField> FieldsOrRefusal(const TPE& image, const TCOFFView& object) {
  RefuseUnknownKinds(object);
  const auto imports = SoundImports(image);
  TWarnings warnings;
  auto fields = ExpectedFields(image, object, imports ? &*imports : nullptr, warnings);
  const auto lines = warnings.Take();
  if (!lines.empty()) {
    std::string text = "Поправки не вычислить:";
    for (const std::string& line : lines) text += "\n" + line.substr(std::string(kLoaderWarningPrefix).size());
    throw TesselError(text);
  }
  return fields;
}

// The field's bytes, lowest first.
std::vector<std::uint8_t> FieldBytes(std::uint32_t value, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t k = 0; k < length; ++k) bytes[k] = static_cast<std::uint8_t>(value >> (8 * k));
  return bytes;
}

// A field past the section's file bytes lies in memory the loader zeroes: nothing can be written there.
bool Writable(const TPE& image, const TExpectedField& field) {
  return field.placement.offset + field.patch.offset + field.patch.length <=
         image.GetSectionHeader(field.placement.section).SizeOfRawData;
}

}  // namespace

std::size_t ApplyRelocations(TPE& image, const TCOFFView& object) {
  std::size_t changed = 0;
  for (const TExpectedField& field : FieldsOrRefusal(image, object)) {
    if (field.value == field.written) continue;
    if (!Writable(image, field)) continue;
    WriteExpectedValue(image, field);
    ++changed;
  }
  return changed;
}

std::vector<std::string> RelocationOverwrites(const TPE& image, const TCOFFView& object) {
  std::vector<std::string> lines;
  TWarnings ignored;
  const auto imports = SoundImports(image);
  for (const TExpectedField& field : ExpectedFields(image, object, imports ? &*imports : nullptr, ignored)) {
    const auto bytes = object.GetSectionData(field.objectSection);
    std::uint32_t original = 0;
    for (std::size_t k = field.patch.length; k-- > 0;) original = (original << 8) | bytes[field.patch.offset + k];
    if (field.written == field.value || field.written == original) continue;
    lines.push_back("поле поправки " + PatchTypeName(field.patch.type) + " по смещению " +
                    Hex32(field.placement.offset + field.patch.offset) + " в " + SectionLine(image, field.placement.section) +
                    ": записано " + Hex32(field.written) + ", будет " + Hex32(field.value));
  }
  return lines;
}

std::optional<TExpectedField> WrongFieldOfLine(const TPE& image, const TCOFFView& object, const std::string& line) {
  if (!line.starts_with(std::string(kLoaderWarningPrefix) + "поправка ")) return std::nullopt;
  const auto imports = SoundImports(image);
  TWarnings ignored;
  for (const TExpectedField& field : ExpectedFields(image, object, imports ? &*imports : nullptr, ignored))
    if (field.value != field.written && Writable(image, field) &&
        line.starts_with(kLoaderWarningPrefix + RelocationFieldText(object, field.objectSection, field.patch) + ": ожидается "))
      return field;
  return std::nullopt;
}

void WriteExpectedValue(TPE& image, const TExpectedField& field) {
  PutSectionBytes(image, field.placement.section, field.placement.offset + field.patch.offset,
                  FieldBytes(field.value, field.patch.length));
}

TLinkReport LinkObject(TPE& image, const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options) {
  TLinkReport report;
  report.dropped = LayOutSections(image, object, options);
  report.imports = ComposeImports(image, object, libraries, options);
  report.fieldsChanged = ApplyRelocations(image, object);
  return report;
}

}  // namespace tessel
