#include "fuSecHdr.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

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

TfmSecHdr::TfmSecHdr(TProjectDocument& document, int sectionIndex)
    : TEditorWindow(document, ppSectionTable, document, QStringLiteral("Заголовок "), WindowItem::Kind::SectionHeader,
                    sectionIndex) {
  edSHSize = form->AddPartSize(QStringLiteral("Размер таблицы секций"), 8, 0);
  edSHFileOfs = form->AddPartOffset(QStringLiteral("Файловое смещение таблицы секций"));
  QFormLayout* fields = TEditorForm::NewRows();
  form->Group()->setLayout(fields);
  fields->setContentsMargins(TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin);
  edSHName = new QLineEdit;
  fields->addRow(QStringLiteral("Name"), edSHName);
  edSHVirtualSize = TEditorForm::AddDword(fields, QStringLiteral("VirtualSize"));
  edSHVirtualAdress = TEditorForm::AddDword(fields, QStringLiteral("VirtualAdress"));
  edSHSizeOfRawData = TEditorForm::AddDword(fields, QStringLiteral("SizeOfRawData"));
  edSHPointToRawData = TEditorForm::AddDword(fields, QStringLiteral("PointerToRawData"));
  edSHPtoReloc = TEditorForm::AddDword(fields, QStringLiteral("PointerToRelocations"), true);
  edSHPtoLinenum = TEditorForm::AddDword(fields, QStringLiteral("PointerToLinenumbers"), true);
  edSHNumOfReloc = TEditorForm::AddHex(fields, QStringLiteral("NumberOfRelocations"), 4, 65535, true);
  edSHNumofLinenum = TEditorForm::AddHex(fields, QStringLiteral("NumberOfLinenumbers"), 4, 65535, true);
  edSHChar = NewFlagsField(kCharacteristics, 8);
  fields->addRow(QStringLiteral("Characteristics"), edSHChar);
  connect(edSHChar, &TCheckPopupEdit::ItemClicked, this, &TfmSecHdr::CharacteristicsItemClicked);
  // The caption shows the name as the last Apply typed it, or as undo restored it.
  connect(&document, &TProjectDocument::SectionRenamed, this, [this](int section, const QString& name) {
    if (section == SectionIndex()) setWindowTitle(SectionCaption(QStringLiteral("Заголовок "), section, name));
  });
  Open(QSize(358, 355));
}

bool TfmSecHdr::Shows() const { return SectionIndex() < document_.Image().SectionCount(); }

void TfmSecHdr::Load() {
  const IMAGE_SECTION_HEADER& h = document_.Image().GetSectionHeader(SectionIndex());
  edSHName->setText(QString::fromStdString(SectionNameToStr(h.Name)));
  edSHVirtualSize->SetValue(h.VirtualSize);
  edSHVirtualAdress->SetValue(h.VirtualAddress);
  edSHSizeOfRawData->SetValue(h.SizeOfRawData);
  edSHPointToRawData->SetValue(h.PointerToRawData);
  edSHPtoReloc->SetValue(h.PointerToRelocations);
  edSHPtoLinenum->SetValue(h.PointerToLinenumbers);
  edSHNumOfReloc->SetValue(h.NumberOfRelocations);
  edSHNumofLinenum->SetValue(h.NumberOfLinenumbers);
  edSHChar->SetValue(h.Characteristics);
}

// The value is rebuilt from the check marks alone: bits without an item
// (the alignment field, for one) are dropped.
void TfmSecHdr::CharacteristicsItemClicked() {
  std::uint32_t c = 0;
  for (int k = 0; k < std::ssize(kCharacteristics); ++k)
    if (edSHChar->IsChecked(k)) c |= kCharacteristics[k].value;
  edSHChar->SetValue(c);
}

// The Characteristics text is read first: when it is no number, Apply
// stops with its error before anything changes.
void TfmSecHdr::Store() {
  const std::uint32_t characteristics = HexTextToInteger(edSHChar->Edit()->text());
  const QString name = edSHName->text();
  IMAGE_SECTION_HEADER h = document_.Image().GetSectionHeader(SectionIndex());
  StrToSectionName(name.toStdString(), h.Name);
  h.VirtualSize = edSHVirtualSize->Value();
  h.VirtualAddress = edSHVirtualAdress->Value();
  h.PointerToRawData = edSHPointToRawData->Value();
  h.PointerToRelocations = edSHPtoReloc->Value();
  h.PointerToLinenumbers = edSHPtoLinenum->Value();
  h.NumberOfRelocations = static_cast<std::uint16_t>(edSHNumOfReloc->Value());
  h.NumberOfLinenumbers = static_cast<std::uint16_t>(edSHNumofLinenum->Value());
  h.Characteristics = characteristics;
  document_.ApplySectionHeader(SectionIndex(), h, edSHSizeOfRawData->Value(), form->PartOffset(), name);
}
