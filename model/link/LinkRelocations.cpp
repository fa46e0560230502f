// «Применить поправки»: every relocated field gets the value the
// relocation check expects, found the way that check finds it; and
// «Скомпоновать всё», the three steps in turn.
#include <algorithm>
#include <array>
#include <map>

#include "LinkerParts.h"
#include "model/checks/LoaderCheckParts.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/ObjectPlacement.h"
#include "model/coff/SectionLayout.h"

namespace tessel {
namespace {

// A relocation of a kind no step computes, in a section found in the image, stops the step before it writes.
std::vector<TExpectedField> FieldsOrRefusal(const TPE& image, const TCOFFView& object) {
  const auto imports = SoundImports(image);
  TWarnings warnings;
  TExpectedFields found = ExpectedFields(image, object, imports ? &*imports : nullptr, warnings);
  if (!found.unknownKinds.empty()) {
    const auto& [section, patch] = found.unknownKinds.front();
    throw TesselError("Поправку " + PatchTypeName(patch.type) + " в " + std::to_string(section) + "-й секции «" +
                      ObjectSectionName(object, *object.GetSectionHeader(section)) + "» по смещению " + Hex32(patch.offset) +
                      " компоновщик вычислить не умеет");
  }
  const auto lines = warnings.Take();
  if (!lines.empty()) {
    std::string text = "Поправки не вычислить:";
    for (const TLoadWarning& line : lines) text += "\n" + line.text.substr(std::string(kLoaderWarningPrefix).size());
    throw TesselError(text);
  }
  return std::move(found.fields);
}

// The field's bytes, lowest first, as many as it holds (a patch is at most 4).
void PutField(std::span<std::uint8_t> field, std::uint32_t value) {
  for (std::size_t k = 0; k < field.size(); ++k) field[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// A field past the section's file bytes lies in memory the loader zeroes: nothing can be written there.
bool Writable(const TPE& image, const TExpectedField& field) {
  return field.placement.offset + field.patch.offset + field.patch.length <=
         image.GetSectionHeader(field.placement.section).SizeOfRawData;
}

}  // namespace

std::size_t ApplyRelocations(TPE& image, const TCOFFView& object) {
  // By image section, the fields to change: each section is written once,
  // as one run from its first changed field to its last, since a write per
  // field would split its pieces once for each of many thousands.
  std::map<int, std::vector<TExpectedField>> bySection;
  for (TExpectedField& field : FieldsOrRefusal(image, object))
    if (field.value != field.written && Writable(image, field)) bySection[field.placement.section].push_back(std::move(field));
  std::size_t changed = 0;
  for (const auto& [section, fields] : bySection) {
    std::uint64_t from = UINT64_MAX, to = 0;
    for (const TExpectedField& field : fields) {
      from = std::min<std::uint64_t>(from, field.placement.offset + field.patch.offset);
      to = std::max<std::uint64_t>(to, std::uint64_t{field.placement.offset} + field.patch.offset + field.patch.length);
    }
    std::vector<std::uint8_t> run = image.SectionBytes(section).Copy(from, to - from);
    for (const TExpectedField& field : fields) {
      PutField(std::span(run).subspan(field.placement.offset + field.patch.offset - from, field.patch.length), field.value);
    }
    PutSectionBytes(image, section, from, run);
    changed += fields.size();
  }
  return changed;
}

std::vector<std::string> RelocationOverwrites(const TPE& image, const TCOFFView& object) {
  std::vector<std::string> lines;
  TWarnings ignored;
  const auto imports = SoundImports(image);
  for (const TExpectedField& field : ExpectedFields(image, object, imports ? &*imports : nullptr, ignored).fields) {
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
  for (const TExpectedField& field : ExpectedFields(image, object, imports ? &*imports : nullptr, ignored).fields)
    if (field.value != field.written && Writable(image, field) &&
        line.starts_with(kLoaderWarningPrefix + RelocationFieldText(object, field.objectSection, field.patch) + ", ") &&
        line.find(": ожидается ") != std::string::npos)
      return field;
  return std::nullopt;
}

void WriteExpectedValue(TPE& image, const TExpectedField& field) {
  std::array<std::uint8_t, 4> bytes{};
  const auto written = std::span(bytes).first(field.patch.length);
  PutField(written, field.value);
  PutSectionBytes(image, field.placement.section, field.placement.offset + field.patch.offset, written);
}

void WriteExpectedBytes(TPE& image, const TExpectedBytes& expected) {
  PutSectionBytes(image, expected.section, expected.offset, expected.bytes);
}

TLinkReport LinkObject(TPE& image, const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options) {
  TLinkReport report;
  report.dropped = LayOutSections(image, object, options);
  report.imports = ComposeImports(image, object, libraries, options);
  report.fieldsChanged = ApplyRelocations(image, object);
  return report;
}

}  // namespace tessel
