#include "fuFH.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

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

TfmFH::TfmFH(TProjectDocument& document)
    : TEditorWindow(document, ppFileHeader, QStringLiteral("Файловый заголовок"),
                    WindowItem::Target{WindowItem::Kind::FileHeader}) {
  edFHSize = form->AddPartSize(QStringLiteral("Размер файлового заголовка"), 8, kNoUpperBound);
  edFHPos = form->AddPartOffset(QStringLiteral("Файловое смещение заголовка"));
  auto* fields = new QFormLayout(form->Group());
  cbFHMach = new QComboBox;
  cbFHMach->setMaxVisibleItems(9);
  FillPickList(cbFHMach, kMachines);
  fields->addRow(QStringLiteral("Machine"), cbFHMach);
  edFHNumSec = TEditorForm::AddHex(fields, QStringLiteral("NumberOfSections"), 4, 65535);
  edFHDateStamp = TEditorForm::AddDword(fields, QStringLiteral("TimeDateStamp"));
  edFHPSymTab = TEditorForm::AddDword(fields, QStringLiteral("PointerToSymbolTable"), true);
  edFHNumSym = TEditorForm::AddDword(fields, QStringLiteral("NumberOfSymbols"), true);
  edFHSizeOH = TEditorForm::AddHex(fields, QStringLiteral("SizeOfOptionalHeader"), 4, 65535, true);
  edChar = NewFlagsField(kCharacteristics, 4);
  fields->addRow(QStringLiteral("Characteristics"), edChar);
  connect(edChar, &TCheckPopupEdit::ItemClicked, this, &TfmFH::CharacteristicsItemClicked);
  Open(QSize(317, 341));
}

void TfmFH::Load() {
  const IMAGE_FILE_HEADER& h = document_.Image().GetFileHeader();
  ChoosePickItem(cbFHMach, kMachines, h.Machine);
  edFHDateStamp->SetValue(h.TimeDateStamp);
  edFHNumSec->SetValue(h.NumberOfSections);
  edFHPSymTab->SetValue(h.PointerToSymbolTable);
  edFHNumSym->SetValue(h.NumberOfSymbols);
  edFHSizeOH->SetValue(h.SizeOfOptionalHeader);
  edChar->SetValue(h.Characteristics);
}

// Only the clicked item's flag changes; every other bit keeps its value.
void TfmFH::CharacteristicsItemClicked(int item) {
  if (item < 0) return;
  const std::uint32_t flag = kCharacteristics[item].value;
  const std::uint32_t c = edChar->Value().value_or(0);
  edChar->SetValue(edChar->IsChecked(item) ? (c | flag) : (c & ~flag));
}

// The typed Characteristics are read first: when they are no number of
// four digits, Apply stops with its error before anything changes.
void TfmFH::Store() {
  const auto characteristics = static_cast<std::uint16_t>(HexTextToInteger(edChar->Edit()->text(), 4));
  const auto count = static_cast<std::uint16_t>(edFHNumSec->Value());
  ApplyHeaders(
      [this, characteristics](TFixedHeaders& headers) {
        IMAGE_FILE_HEADER& h = headers.fileHeader;
        if (const auto machine = ChosenPickValue(cbFHMach, kMachines)) h.Machine = static_cast<std::uint16_t>(*machine);
        h.TimeDateStamp = edFHDateStamp->Value();
        h.PointerToSymbolTable = edFHPSymTab->Value();
        h.NumberOfSymbols = edFHNumSym->Value();
        h.SizeOfOptionalHeader = static_cast<std::uint16_t>(edFHSizeOH->Value());
        h.Characteristics = characteristics;
      },
      count);
}
