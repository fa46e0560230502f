/*
 * Editor window for the file header. It offers a pick list of machine types, hex fields for the
 * other fields, and a check popup for Characteristics. Load fills every field from the image's
 * file header. Clicking a flag item edits the matching bit in the Characteristics text, while
 * Store reads all fields into one headers step. The typed section count is always passed on, so
 * Apply can add or drop sections.
 */
#include "fuFH.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

// Pick items pair a caption with the Machine value stored in the header. A value missing from the
// list shows no choice.
constexpr TPickItem kMachines[] = {
    {"IA-32", 0x014C}, {"IA-64", 0x0200}, {"MIPS", 0x0162}, {"Alpha_AXP", 0x0184}, {"IBM PowerPC", 0x01F0},
    {"SH3", 0x01A2},   {"SH4", 0x01A6},   {"ARM", 0x01C0},  {"ALPHA64", 0x0284},
};

// Bits 0 to 5 and 7 to 15; bit 6 has no item.
constexpr TPickItem kCharacteristics[] = {
    {"Файл не содержит перемещений", 0x0001},
    {"Файл представляет исполнимое отображение ЕХЕ", 0x0002},
    {"Файл не содержит номеров строк", 0x0004},
    {"Файл не содержит локальных символов", 0x0008},
    {"Установлен агрессивный режим работы", 0x0010},
    {"Приложение может занимать более 2-х Гб", 0x0020},
    {"Байты в машинном слове переставлены (LO)", 0x0080},
    {"В машинном слове 32 бита", 0x0100},
    {"Отладочная информация в DBG файле", 0x0200},
    {"Если отображение на сьемном носителе, то скопировать и запустить из SWAP файла", 0x0400},
    {"Если отображение в сети, то скопировать и запустить из SWAP файла", 0x0800},
    {"Системный файл", 0x1000},
    {"Файл является библиотекой динамической компоновки", 0x2000},
    {"Файл должен быть запущен только на \"мощной\" машине", 0x4000},
    {"Байты в машинном слове переставлены (HI)", 0x8000},
};

}  // namespace

TfmFH::TfmFH(TProjectDocument& document, TDialogs& dialogs)
    : TEditorWindow(document, dialogs, ppFileHeader, QStringLiteral("Файловый заголовок"),
                    WindowItem::Target{WindowItem::Kind::FileHeader}) {
  sizeEdit = form->AddPartSize(QStringLiteral("Размер файлового заголовка"), 8, kNoUpperBound);
  offsetEdit = form->AddPartOffset(QStringLiteral("Файловое смещение заголовка"));
  auto* fields = new QFormLayout(form->Group());
  machineBox = new QComboBox;
  // Nine visible rows match the nine machines, so the list opens without scrolling.
  machineBox->setMaxVisibleItems(9);
  FillPickList(machineBox, kMachines);
  fields->addRow(QStringLiteral("Machine"), machineBox);
  // The field holds up to four hex digits, bounded by 65535 to fit the 16-bit header field.
  sectionCountEdit = TEditorForm::AddHex(fields, QStringLiteral("NumberOfSections"), 4, 65535);
  timeDateStampEdit = TEditorForm::AddDword(fields, QStringLiteral("TimeDateStamp"));
  symbolTablePointerEdit = TEditorForm::AddDword(fields, QStringLiteral("PointerToSymbolTable"), true);
  symbolCountEdit = TEditorForm::AddDword(fields, QStringLiteral("NumberOfSymbols"), true);
  optionalHeaderSizeEdit = TEditorForm::AddHex(fields, QStringLiteral("SizeOfOptionalHeader"), 4, 65535, true);
  characteristicsEdit = NewFlagsField(kCharacteristics, 4);
  fields->addRow(QStringLiteral("Characteristics"), characteristicsEdit);
  connect(characteristicsEdit, &TCheckPopupEdit::ItemClicked, this, &TfmFH::CharacteristicsItemClicked);
  Open(QSize(317, 341));
}

void TfmFH::Load() {
  const IMAGE_FILE_HEADER& h = document_.Image().GetFileHeader();
  ChoosePickItem(machineBox, kMachines, h.Machine);
  timeDateStampEdit->SetValue(h.TimeDateStamp);
  sectionCountEdit->SetValue(h.NumberOfSections);
  symbolTablePointerEdit->SetValue(h.PointerToSymbolTable);
  symbolCountEdit->SetValue(h.NumberOfSymbols);
  optionalHeaderSizeEdit->SetValue(h.SizeOfOptionalHeader);
  characteristicsEdit->SetValue(h.Characteristics);
}

// Only the clicked item's flag changes; every other bit keeps its value.
void TfmFH::CharacteristicsItemClicked(int item) {
  // A negative index means no item was clicked, and the value is left as it is.
  if (item < 0) return;
  // Items map to kCharacteristics by position. Because bit 6 has no item, item 6 holds 0x0080.
  const std::uint32_t flag = kCharacteristics[item].value;
  const std::uint32_t c = characteristicsEdit->Value().value_or(0);
  // Example: c = 0x0102 with item 0 checked gives 0x0103, and with item 7 (0x0100) unchecked gives
  // 0x0002. An empty or non-numeric value counts as 0.
  characteristicsEdit->SetValue(characteristicsEdit->IsChecked(item) ? (c | flag) : (c & ~flag));
}

// The typed Characteristics are read first: when they are no number of
// four digits, Apply stops with its error before anything changes.
void TfmFH::Store() {
  const auto characteristics = static_cast<std::uint16_t>(HexTextToInteger(characteristicsEdit->Edit()->text(), 4));
  const auto count = static_cast<std::uint16_t>(sectionCountEdit->Value());
  ApplyHeaders(
      [this, characteristics](TFixedHeaders& headers) {
        IMAGE_FILE_HEADER& h = headers.fileHeader;
        // With no machine chosen, Machine keeps its old value from the copied headers.
        if (const auto machine = ChosenPickValue(machineBox, kMachines)) h.Machine = static_cast<std::uint16_t>(*machine);
        h.TimeDateStamp = timeDateStampEdit->Value();
        h.PointerToSymbolTable = symbolTablePointerEdit->Value();
        h.NumberOfSymbols = symbolCountEdit->Value();
        h.SizeOfOptionalHeader = static_cast<std::uint16_t>(optionalHeaderSizeEdit->Value());
        // The captured value, parsed before ApplyHeaders, is stored as is, so a parse failure
        // never reaches the step.
        h.Characteristics = characteristics;
      },
      count);
}
