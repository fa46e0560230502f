/*
 * Edits one section header, chosen by the index given at construction. Load fills the fields from
 * the image's header at SectionIndex(). Store starts from that same header, overwrites it from the
 * fields and passes it, with the raw size, the table offset and the typed name, to
 * document_.ApplySectionHeader. The Characteristics flags appear as check items in a popup, and a
 * click rebuilds the hex value from them. Shows() is true only while the index is below the
 * image's section count, and the caption follows the document's SectionRenamed signal.
 */
#include "fuSecHdr.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

// Each value is a single bit, and an item's position is the check index CharacteristicsItemClicked
// tests.
constexpr TPickItem kCharacteristics[] = {
    {"Секция содержит программный код", 0x00000020},
    {"Секция содержит инициализированные данные", 0x00000040},
    {"Секция содержит неинициализированные данные", 0x00000080},
    {"Секция содержит комментарии", 0x00000200},
    {"Содержимое секции не должно быть помещено в конечный EXE файл", 0x00000800},
    {"Секцию можно отбросить после загрузки", 0x02000000},
    {"Секция является совместно используемой", 0x10000000},
    {"Секция является исполняемой", 0x20000000},
    {"Секция предназначена для чтения", 0x40000000},
    {"Секция предназначена для записи", 0x80000000},
};

}  // namespace

TfmSecHdr::TfmSecHdr(TProjectDocument& document, TDialogs& dialogs, int sectionIndex)
    : TEditorWindow(document, dialogs, ppSectionTable, document, QStringLiteral("Заголовок "),
                    WindowItem::Kind::SectionHeader, sectionIndex) {
  sizeEdit = form->AddPartSize(QStringLiteral("Размер таблицы секций"), 8, 0);
  offsetEdit = form->AddPartOffset(QStringLiteral("Файловое смещение таблицы секций"));
  QFormLayout* fields = TEditorForm::NewRows();
  // The rows layout goes directly on the group box, with no column layout between them.
  form->Group()->setLayout(fields);
  fields->setContentsMargins(TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin);
  nameEdit = new QLineEdit;
  fields->addRow(QStringLiteral("Name"), nameEdit);
  virtualSizeEdit = TEditorForm::AddDword(fields, QStringLiteral("VirtualSize"));
  virtualAddressEdit = TEditorForm::AddDword(fields, QStringLiteral("VirtualAdress"));
  sizeOfRawDataEdit = TEditorForm::AddDword(fields, QStringLiteral("SizeOfRawData"));
  pointerToRawDataEdit = TEditorForm::AddDword(fields, QStringLiteral("PointerToRawData"));
  pointerToRelocationsEdit = TEditorForm::AddDword(fields, QStringLiteral("PointerToRelocations"), true);
  pointerToLinenumbersEdit = TEditorForm::AddDword(fields, QStringLiteral("PointerToLinenumbers"), true);
  relocationCountEdit = TEditorForm::AddHex(fields, QStringLiteral("NumberOfRelocations"), 4, 65535, true);
  linenumberCountEdit = TEditorForm::AddHex(fields, QStringLiteral("NumberOfLinenumbers"), 4, 65535, true);
  characteristicsEdit = NewFlagsField(kCharacteristics, 8);
  fields->addRow(QStringLiteral("Characteristics"), characteristicsEdit);
  connect(characteristicsEdit, &TCheckPopupEdit::ItemClicked, this, &TfmSecHdr::CharacteristicsItemClicked);
  // The caption shows the name as the last Apply typed it, or as undo restored it.
  connect(&document, &TProjectDocument::SectionRenamed, this, [this](int section, const QString& name) {
    // Other sections' renames are ignored; only this window's index retitles it.
    if (section == SectionIndex()) setWindowTitle(SectionCaption(QStringLiteral("Заголовок "), section, name));
  });
  Open(QSize(358, 355));
}

// For example, after the section count drops to 3, the window for index 3 no longer shows, since 3
// < 3 is false.
bool TfmSecHdr::Shows() const { return SectionIndex() < document_.Image().SectionCount(); }

void TfmSecHdr::Load() {
  const IMAGE_SECTION_HEADER& h = document_.Image().GetSectionHeader(SectionIndex());
  nameEdit->setText(QString::fromStdString(SectionNameToStr(h.Name)));
  virtualSizeEdit->SetValue(h.VirtualSize);
  virtualAddressEdit->SetValue(h.VirtualAddress);
  sizeOfRawDataEdit->SetValue(h.SizeOfRawData);
  pointerToRawDataEdit->SetValue(h.PointerToRawData);
  pointerToRelocationsEdit->SetValue(h.PointerToRelocations);
  pointerToLinenumbersEdit->SetValue(h.PointerToLinenumbers);
  relocationCountEdit->SetValue(h.NumberOfRelocations);
  linenumberCountEdit->SetValue(h.NumberOfLinenumbers);
  characteristicsEdit->SetValue(h.Characteristics);
}

// The value is rebuilt from the check marks alone: bits without an item
// (the alignment field, for one) are dropped.
void TfmSecHdr::CharacteristicsItemClicked() {
  // For example, with items 0 and 7 checked, c = 0x20 | 0x20000000 = 0x20000020.
  std::uint32_t c = 0;
  for (int k = 0; k < std::ssize(kCharacteristics); ++k)
    if (characteristicsEdit->IsChecked(k)) c |= kCharacteristics[k].value;
  // Written back so the text always matches the check marks.
  characteristicsEdit->SetValue(c);
}

// The Characteristics text is read first: when it is no number, Apply
// stops with its error before anything changes.
void TfmSecHdr::Store() {
  const std::uint32_t characteristics = HexTextToInteger(characteristicsEdit->Edit()->text());
  const QString name = nameEdit->text();
  // A copy of the stored header. SizeOfRawData is not set in h; its new value goes to
  // ApplySectionHeader as a separate argument.
  IMAGE_SECTION_HEADER h = document_.Image().GetSectionHeader(SectionIndex());
  // StrToSectionName fills the fixed Name array, and the typed text itself also goes to
  // ApplySectionHeader.
  StrToSectionName(name.toStdString(), h.Name);
  h.VirtualSize = virtualSizeEdit->Value();
  h.VirtualAddress = virtualAddressEdit->Value();
  h.PointerToRawData = pointerToRawDataEdit->Value();
  h.PointerToRelocations = pointerToRelocationsEdit->Value();
  h.PointerToLinenumbers = pointerToLinenumbersEdit->Value();
  // Both counts are 16-bit fields; the casts keep the low 16 bits.
  h.NumberOfRelocations = static_cast<std::uint16_t>(relocationCountEdit->Value());
  h.NumberOfLinenumbers = static_cast<std::uint16_t>(linenumberCountEdit->Value());
  h.Characteristics = characteristics;
  // form->PartOffset() is the file offset typed for the whole section table.
  document_.ApplySectionHeader(SectionIndex(), h, sizeOfRawDataEdit->Value(), form->PartOffset(), name);
}
