/*
 * Ties protocol lines to what they point at. AddFindingLine and AddLoadWarningLine store a
 * finding's field and section, or a load warning's RVA, in item data roles, and FindingOfLine and
 * PlaceOfLine read them back. ShowFieldOfFinding passes the field through TFieldEditors to get a
 * widget in the window the opener returns, then focuses it. ShowPlaceInImage finds the section
 * that holds an RVA and moves that section's builder to the byte. HelpPageOfFinding maps a field
 * to an anchor in findings.html.
 */
#include "FindingLinks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "NavigationTag.h"
#include "model/image/ImageMemory.h"
#include "model/image/PEImage.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/editors/fuSign.h"

using namespace tessel;
using enum TFindingField;

namespace {

// These item data roles keep the two kinds of line apart in one list. FindingOfLine recognises a
// finding line by kFieldRole being set, and PlaceOfLine recognises a warning line by kRvaRole.
constexpr int kFieldRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;
constexpr int kRvaRole = Qt::UserRole + 2;
constexpr int kImportDirectory = 1;  // the row of "1  Import Directory"

// The editors that hold the fields, opened as the panel's items open them.
class TFieldEditors {
 public:
  // The opener is held by reference, so an instance must not outlive it; ShowFieldOfFinding keeps
  // to this by using a temporary.
  explicit TFieldEditors(const TWindowOpener& open) : open_(open) {}

  QWidget* FieldOf(const TFinding& finding) const;

 private:
  template <class Window>
  Window* Open(int tag) const {
    // Null when the opener returns no window, or one of another class.
    return qobject_cast<Window*>(open_(tag));
  }
  TfmOH* OptionalHeaderEditor() const { return Open<TfmOH>(NavigationTag::OptionalHeader); }
  TfmFH* FileHeaderEditor() const { return Open<TfmFH>(NavigationTag::FileHeader); }
  TfmSecHdr* SectionHeaderEditor(int section) const;
  QWidget* ImportDirectoryField() const;
  QWidget* SectionTableOffsetField() const;
  template <class Field>
  QWidget* SectionField(int section, Field TfmSecHdr::*field) const;

  const TWindowOpener& open_;
};

// None for a section the image no longer has: the opener opens no window
// for it.
TfmSecHdr* TFieldEditors::SectionHeaderEditor(int section) const {
  return section >= 0 ? Open<TfmSecHdr>(NavigationTag::SectionHeader(section)) : nullptr;
}

QWidget* TFieldEditors::ImportDirectoryField() const {
  TfmOH* editor = OptionalHeaderEditor();
  QListWidget* directories = editor->directoryList;
  directories->setCurrentRow(kImportDirectory);  // selecting the row loads its fields
  return editor->directoryAddressEdit;
}

// The section table's offset is kept in every section header editor; an
// image without sections first needs its count in the file header.
QWidget* TFieldEditors::SectionTableOffsetField() const {
  // When SectionHeaderEditor(0) is null, as for an image with zero sections, the field returned is
  // sectionCountEdit.
  if (TfmSecHdr* editor = SectionHeaderEditor(0)) return editor->offsetEdit;
  return FileHeaderEditor()->sectionCountEdit;
}

template <class Field>
QWidget* TFieldEditors::SectionField(int section, Field TfmSecHdr::*field) const {
  TfmSecHdr* editor = SectionHeaderEditor(section);
  // The pointer to member picks the edit the caller names, such as &TfmSecHdr::virtualSizeEdit, so
  // one helper serves each per-section field. A missing section gives null.
  return editor != nullptr ? editor->*field : nullptr;
}

// There is one case per TFindingField, and each opens the editor through the opener and returns
// the widget that shows the value. For Characteristics, the widget returned is the one
// characteristicsEdit->Edit() gives.
QWidget* TFieldEditors::FieldOf(const TFinding& finding) const {
  switch (finding.field) {
    case DOSStubOffset: return Open<TfmDOSstub>(NavigationTag::DOSStub)->offsetEdit;
    case Lfanew: return Open<TfmDOSstub>(NavigationTag::DOSStub)->lfanewEdit;
    case SignatureOffset: return Open<TfmSign>(NavigationTag::Signature)->offsetEdit;
    case TFindingField::Signature: return Open<TfmSign>(NavigationTag::Signature)->signatureBox;
    case FileHeaderOffset: return FileHeaderEditor()->offsetEdit;
    case Machine: return FileHeaderEditor()->machineBox;
    case NumberOfSections: return FileHeaderEditor()->sectionCountEdit;
    case Characteristics: return FileHeaderEditor()->characteristicsEdit->Edit();
    case OptionalHeaderOffset: return OptionalHeaderEditor()->offsetEdit;
    case AddressOfEntryPoint: return OptionalHeaderEditor()->entryPointEdit;
    case ImageBase: return OptionalHeaderEditor()->imageBaseEdit;
    case SectionAlignment: return OptionalHeaderEditor()->sectionAlignmentEdit;
    case FileAlignment: return OptionalHeaderEditor()->fileAlignmentEdit;
    case SizeOfHeaders: return OptionalHeaderEditor()->sizeOfHeadersEdit;
    case Subsystem: return OptionalHeaderEditor()->subsystemBox;
    case SizeOfStackReserve: return OptionalHeaderEditor()->stackReserveEdit;
    case SizeOfHeapReserve: return OptionalHeaderEditor()->heapReserveEdit;
    case SizeOfStackCommit: return OptionalHeaderEditor()->stackCommitEdit;
    case SizeOfHeapCommit: return OptionalHeaderEditor()->heapCommitEdit;
    case ImportDirectory: return ImportDirectoryField();
    case SizeOfImage: return OptionalHeaderEditor()->sizeOfImageEdit;
    case SectionTableOffset: return SectionTableOffsetField();
    case SectionPointerToRawData: return SectionField(finding.section, &TfmSecHdr::pointerToRawDataEdit);
    case SectionVirtualSize: return SectionField(finding.section, &TfmSecHdr::virtualSizeEdit);
  }
  // Reached only for an int that names no enumerator, such as one read back by FindingOfLine.
  return nullptr;
}

}  // namespace

void AddFindingLine(QListWidget& protocol, const TFinding& finding) {
  // The list takes ownership of the item through its parent argument.
  auto* line = new QListWidgetItem(QString::fromStdString(finding.text), &protocol);
  line->setData(kFieldRole, static_cast<int>(finding.field));
  line->setData(kSectionRole, finding.section);
}

void AddLoadWarningLine(QListWidget& protocol, const TLoadWarning& warning) {
  auto* line = new QListWidgetItem(QString::fromStdString(warning.text), &protocol);
  // Only a warning with an RVA gets kRvaRole; for any other warning, PlaceOfLine returns none.
  if (warning.rva) line->setData(kRvaRole, QVariant::fromValue(*warning.rva));
}

std::optional<std::uint32_t> PlaceOfLine(const QListWidgetItem& line) {
  const QVariant rva = line.data(kRvaRole);
  // An unset role reads as an invalid QVariant. This happens for a finding line or for a warning
  // without an RVA.
  if (!rva.isValid()) return std::nullopt;
  return rva.value<std::uint32_t>();
}

QWidget* ShowPlaceInImage(const TPE& image, std::uint32_t rva, const TWindowOpener& open) {
  const auto section = TImageMemory(image).SectionOf(rva);
  if (!section) return nullptr;
  QMdiSubWindow* window = open(NavigationTag::Section(*section));
  auto* builder = qobject_cast<TfmSecBuilder*>(window);
  // The opener may return no window, or one of another class; in either case nothing is shown.
  if (builder == nullptr) return nullptr;
  const std::uint64_t size = image.GetSectionData(*section).size();
  // The offset is rva minus VirtualAddress, clamped to the last file byte. For example, with
  // VirtualAddress 0x1000, 0x200 file bytes and rva 0x1300, the offset is 0x300, which is clamped
  // to 0x1FF. A section with no file bytes shows no byte, but its builder is still returned.
  if (size > 0) builder->ShowByte(std::min<std::uint64_t>(rva - image.GetSectionHeader(*section).VirtualAddress, size - 1));
  return builder;
}

std::optional<TFinding> FindingOfLine(const QListWidgetItem& line) {
  const QVariant field = line.data(kFieldRole);
  if (!field.isValid()) return std::nullopt;
  // The text is the line as shown; the field and section come from the roles AddFindingLine set.
  return TFinding{line.text().toStdString(), static_cast<TFindingField>(field.toInt()), line.data(kSectionRole).toInt()};
}

QWidget* ShowFieldOfFinding(const TFinding& finding, const TWindowOpener& open) {
  QWidget* field = TFieldEditors(open).FieldOf(finding);
  if (field != nullptr) field->setFocus(Qt::OtherFocusReason);
  return field;
}

// The anchor is found by a linear search of kAnchors. For example, SizeOfImage gives
// findings.html#size-of-image, and a field with no entry gets the page without an anchor.
QString HelpPageOfFinding(const TFinding& finding) {
  // The anchors of the findings in the help's page about them.
  static constexpr std::pair<TFindingField, const char*> kAnchors[] = {
      {DOSStubOffset, "dos-stub-offset"},
      {SignatureOffset, "signature-offset"},
      {FileHeaderOffset, "file-header-offset"},
      {OptionalHeaderOffset, "optional-header-offset"},
      {SectionTableOffset, "section-table-offset"},
      {Lfanew, "e-lfanew"},
      {TFindingField::Signature, "signature"},
      {Machine, "machine"},
      {NumberOfSections, "number-of-sections"},
      {Characteristics, "characteristics"},
      {AddressOfEntryPoint, "entry-point"},
      {ImageBase, "image-base"},
      {SectionAlignment, "section-alignment"},
      {FileAlignment, "file-alignment"},
      {SizeOfHeaders, "size-of-headers"},
      {Subsystem, "subsystem"},
      {SizeOfStackReserve, "stack-reserve"},
      {SizeOfHeapReserve, "heap-reserve"},
      {SizeOfStackCommit, "stack-commit"},
      {SizeOfHeapCommit, "heap-commit"},
      {ImportDirectory, "import-table"},
      {SizeOfImage, "size-of-image"},
      {SectionPointerToRawData, "section-raw-data"},
      {SectionVirtualSize, "section-virtual-size"},
  };
  const QString page = QStringLiteral("findings.html");
  for (const auto& [field, anchor] : kAnchors)
    if (field == finding.field) return page + '#' + QString::fromLatin1(anchor);
  return page;
}
