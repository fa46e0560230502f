#include "FindingLinks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "NavigationTag.h"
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

constexpr int kFieldRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;
constexpr int kImportDirectory = 1;  // the row of "1  Import Directory"

// The editors that hold the fields, opened as the panel's items open them.
class TFieldEditors {
 public:
  explicit TFieldEditors(const TWindowOpener& open) : open_(open) {}

  QWidget* FieldOf(const TFinding& finding) const;

 private:
  template <class Window>
  Window* Open(int tag) const {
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
  QListWidget* directories = editor->lbDataDir;
  directories->setCurrentRow(kImportDirectory);  // selecting the row loads its fields
  return editor->edOHDDVa;
}

// The section table's offset is kept in every section header editor; an
// image without sections first needs its count in the file header.
QWidget* TFieldEditors::SectionTableOffsetField() const {
  if (TfmSecHdr* editor = SectionHeaderEditor(0)) return editor->edSHFileOfs;
  return FileHeaderEditor()->edFHNumSec;
}

template <class Field>
QWidget* TFieldEditors::SectionField(int section, Field TfmSecHdr::*field) const {
  TfmSecHdr* editor = SectionHeaderEditor(section);
  return editor != nullptr ? editor->*field : nullptr;
}

QWidget* TFieldEditors::FieldOf(const TFinding& finding) const {
  switch (finding.field) {
    case DOSStubOffset: return Open<TfmDOSstub>(NavigationTag::DOSStub)->edDOSPos;
    case Lfanew: return Open<TfmDOSstub>(NavigationTag::DOSStub)->edDOSelfa_new;
    case SignatureOffset: return Open<TfmSign>(NavigationTag::Signature)->edPESignPos;
    case TFindingField::Signature: return Open<TfmSign>(NavigationTag::Signature)->cbPESign;
    case FileHeaderOffset: return FileHeaderEditor()->edFHPos;
    case Machine: return FileHeaderEditor()->cbFHMach;
    case NumberOfSections: return FileHeaderEditor()->edFHNumSec;
    case Characteristics: return FileHeaderEditor()->edChar->Edit();
    case OptionalHeaderOffset: return OptionalHeaderEditor()->edOHPos;
    case AddressOfEntryPoint: return OptionalHeaderEditor()->edOHAdrEPnt;
    case ImageBase: return OptionalHeaderEditor()->edOHImageBase;
    case SectionAlignment: return OptionalHeaderEditor()->edOHSecAlg;
    case FileAlignment: return OptionalHeaderEditor()->edOHFileAlg;
    case SizeOfHeaders: return OptionalHeaderEditor()->edOHSizeHdr;
    case Subsystem: return OptionalHeaderEditor()->cbOHSubsys;
    case SizeOfStackReserve: return OptionalHeaderEditor()->edOHStackRes;
    case SizeOfHeapReserve: return OptionalHeaderEditor()->edOHHeapRes;
    case SizeOfStackCommit: return OptionalHeaderEditor()->edOHStackCom;
    case SizeOfHeapCommit: return OptionalHeaderEditor()->edOHHeapCom;
    case ImportDirectory: return ImportDirectoryField();
    case SizeOfImage: return OptionalHeaderEditor()->edOHSizeImage;
    case SectionTableOffset: return SectionTableOffsetField();
    case SectionPointerToRawData: return SectionField(finding.section, &TfmSecHdr::edSHPointToRawData);
    case SectionVirtualSize: return SectionField(finding.section, &TfmSecHdr::edSHVirtualSize);
  }
  return nullptr;
}

}  // namespace

void AddFindingLine(QListWidget& protocol, const TFinding& finding) {
  auto* line = new QListWidgetItem(QString::fromStdString(finding.text), &protocol);
  line->setData(kFieldRole, static_cast<int>(finding.field));
  line->setData(kSectionRole, finding.section);
}

std::optional<TFinding> FindingOfLine(const QListWidgetItem& line) {
  const QVariant field = line.data(kFieldRole);
  if (!field.isValid()) return std::nullopt;
  return TFinding{line.text().toStdString(), static_cast<TFindingField>(field.toInt()), line.data(kSectionRole).toInt()};
}

QWidget* ShowFieldOfFinding(const TFinding& finding, const TWindowOpener& open) {
  QWidget* field = TFieldEditors(open).FieldOf(finding);
  if (field != nullptr) field->setFocus(Qt::OtherFocusReason);
  return field;
}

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
