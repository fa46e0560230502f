#include "fuOH.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

constexpr TPickItem kSubsystems[] = {
    {"native", 1}, {"windows_gui", 2}, {"windows_cui", 3}, {"os2_cui", 5}, {"posix_cui", 7}, {"windows_ce_gui", 9},
};

const char* const kDirectoryNames[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {
    "0  Export Directory",
    "1  Import Directory",
    "2  Resource Directory",
    "3  Exception Directory",
    "4  Security Directory",
    "5  Base Relocation Table",
    "6  Debug Directory",
    "7  Architecture Specific Data",
    "8  RVA of GP",
    "9  TLS Directory",
    "10 Load Configuration Directory",
    "11 Bound Import Directory in headers",
    "12 Import Address Table",
    "13 Delay Load Import Descriptors",
    "14 COM Runtime descriptor",
    "15 Reserved",
};

// The versions Apply writes, whatever the image held.
constexpr std::uint8_t kLinkerMajor = 2, kLinkerMinor = 23;
constexpr std::uint16_t kOSMajor = 4, kOSMinor = 0, kImageVersion = 6666;

// As wide as its text needs, not as a line edit asks: the columns would
// not fit the window at the design font.
QLineEdit* FixedText(const char* text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text));
  edit->setReadOnly(true);
  constexpr int kFrameAndMargins = 12;
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + kFrameAndMargins);
  return edit;
}

}  // namespace

TfmOH::TfmOH(TProjectDocument& document)
    : TEditorWindow(document, ppOptionalHeader, QStringLiteral("Дополнительный заголовок"),
                    WindowItem::Target{WindowItem::Kind::OptionalHeader}) {
  edOHSize = form->AddPartSize(QStringLiteral("Размер дополнительного заголовка"), 4, 65535);
  edOHPos = form->AddPartOffset(QStringLiteral("Файловое смещение заголовка"));
  auto* columns = new QHBoxLayout(form->Group());
  columns->setContentsMargins(TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin);
  columns->setSpacing(TEditorForm::kSpacing);
  columns->addLayout(BuildLeftColumn());
  columns->addLayout(BuildRightColumn());
  Open(QSize(487, 473));
}

// The rows, then the list of directories under its title.
QLayout* TfmOH::BuildLeftColumn() {
  QFormLayout* left = TEditorForm::NewRows();
  edOHMagic = TEditorForm::AddHex(left, QStringLiteral("Magic"), 4, 65535);
  left->addRow(QStringLiteral("LinkerVer"), edOHLinkVer = FixedText("02.23"));
  edOHSizeCode = TEditorForm::AddDword(left, QStringLiteral("SizeOfCode"));
  edOHSIData = TEditorForm::AddDword(left, QStringLiteral("SizeOfInitializedData"));
  edOHSUData = TEditorForm::AddDword(left, QStringLiteral("SizeOfUninitializedData"));
  edOHAdrEPnt = TEditorForm::AddDword(left, QStringLiteral("AdressOfEntryPoint"));
  edOHBaseCode = TEditorForm::AddDword(left, QStringLiteral("BaseOfCode"));
  edOHBaseData = TEditorForm::AddDword(left, QStringLiteral("BaseOfData"));
  edOHImageBase = TEditorForm::AddDword(left, QStringLiteral("ImageBase"));
  edOHSecAlg = TEditorForm::AddDword(left, QStringLiteral("SectionAlignment"));
  edOHFileAlg = TEditorForm::AddDword(left, QStringLiteral("FileAlignment"));
  left->addRow(QStringLiteral("OSVer"), edOHOSVer = FixedText("0004.0000"));
  left->addRow(QStringLiteral("ImageVer"), edOHIMVer = FixedText("0000.0000"));
  auto* column = new QVBoxLayout;
  column->setSpacing(TEditorForm::kRowGap);
  column->addLayout(left);
  column->addWidget(new QLabel(QStringLiteral("ImageDataDirectory")));
  column->addWidget(BuildDirectoryList());
  column->addStretch(1);
  return column;
}

// The rows, then the two fields of the selected directory.
QFormLayout* TfmOH::BuildRightColumn() {
  QFormLayout* right = TEditorForm::NewRows();
  right->addRow(QStringLiteral("SubsystemVer"), edOHSSVer = FixedText("0004.0000"));
  edReserved = TEditorForm::AddHex(right, QStringLiteral("Reserved"), 8, 0, true);
  edOHSizeImage = TEditorForm::AddDword(right, QStringLiteral("SizeOfImage"));
  edOHSizeHdr = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeaders"));
  edOHCheckSum = TEditorForm::AddDword(right, QStringLiteral("CheckSum"));
  cbOHSubsys = new QComboBox;
  cbOHSubsys->setMaxVisibleItems(8);
  FillPickList(cbOHSubsys, kSubsystems);
  right->addRow(QStringLiteral("Subsystem"), cbOHSubsys);
  edDllChar = TEditorForm::AddHex(right, QStringLiteral("DllCharacteristics"), 8, 0, true);
  edOHStackRes = TEditorForm::AddDword(right, QStringLiteral("SizeOfStackReserve"));
  edOHStackCom = TEditorForm::AddDword(right, QStringLiteral("SizeOfStackCommit"));
  edOHHeapRes = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeapReserve"));
  edOHHeapCom = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeapCommit"));
  edOHLoaderFlags = TEditorForm::AddHex(right, QStringLiteral("LoaderFlags"), 8, 0, true);
  edOHNumRVA = TEditorForm::AddDword(right, QStringLiteral("NumberOfRVAandSizes"), true);
  edOHNumRVA->SetValue(IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
  edOHDDVa = TEditorForm::AddDword(right, QStringLiteral("VirtualAdress"));
  edOHDDSize = TEditorForm::AddDword(right, QStringLiteral("Size"));
  connect(edOHDDVa, &THexEdit::OnChange, this, [this] {
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].VirtualAddress = edOHDDVa->Value();
  });
  connect(edOHDDSize, &THexEdit::OnChange, this, [this] {
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].Size = edOHDDSize->Value();
  });
  return right;
}

// Three lines high; the selected directory's fields are in the right column.
QListWidget* TfmOH::BuildDirectoryList() {
  lbDataDir = new QListWidget;
  for (const char* name : kDirectoryNames) lbDataDir->addItem(QString::fromLatin1(name));
  lbDataDir->setFixedHeight(3 * lbDataDir->sizeHintForRow(0) + 2 * lbDataDir->frameWidth());
  // Never scrolled sideways: every name whole beside the vertical scroll bar;
  // no wider, as a scroll area's own hint would make the window wider than drawn.
  lbDataDir->setFixedWidth(lbDataDir->sizeHintForColumn(0) + 2 * lbDataDir->frameWidth() +
                           lbDataDir->verticalScrollBar()->sizeHint().width());
  // The selection, not the click: keys and the program move it too.
  connect(lbDataDir, &QListWidget::itemSelectionChanged, this, &TfmOH::DirectorySelected);
  return lbDataDir;
}

void TfmOH::Load() {
  const IMAGE_OPTIONAL_HEADER& o = document_.Image().GetOptionalHeader();
  edOHMagic->SetValue(o.Magic);
  edOHSizeCode->SetValue(o.SizeOfCode);
  edOHSIData->SetValue(o.SizeOfInitializedData);
  edOHSUData->SetValue(o.SizeOfUninitializedData);
  edOHAdrEPnt->SetValue(o.AddressOfEntryPoint);
  edOHBaseCode->SetValue(o.BaseOfCode);
  edOHBaseData->SetValue(o.BaseOfData);
  edOHImageBase->SetValue(o.ImageBase);
  edOHSecAlg->SetValue(o.SectionAlignment);
  edOHFileAlg->SetValue(o.FileAlignment);
  edOHSizeImage->SetValue(o.SizeOfImage);
  edOHSizeHdr->SetValue(o.SizeOfHeaders);
  edOHCheckSum->SetValue(o.CheckSum);
  ChoosePickItem(cbOHSubsys, kSubsystems, o.Subsystem);
  edOHStackRes->SetValue(o.SizeOfStackReserve);
  edOHStackCom->SetValue(o.SizeOfStackCommit);
  edOHHeapRes->SetValue(o.SizeOfHeapReserve);
  edOHHeapCom->SetValue(o.SizeOfHeapCommit);
  directories_ = o.DataDirectory;
  DirectorySelected();  // the selected directory's fields as loaded
}

int TfmOH::SelectedDirectory() const {
  const QList<QListWidgetItem*> selected = lbDataDir->selectedItems();
  return selected.isEmpty() ? -1 : lbDataDir->row(selected.first());
}

void TfmOH::DirectorySelected() {
  const int k = SelectedDirectory();
  if (k < 0) return;
  const IMAGE_DATA_DIRECTORY entry = directories_[k];  // the first field's change must not alter the second
  edOHDDVa->SetValue(entry.VirtualAddress);
  edOHDDSize->SetValue(entry.Size);
}

void TfmOH::Store() {
  ApplyHeaders([this](TFixedHeaders& headers) { StoreFields(headers.optionalHeader); });
}

void TfmOH::StoreFields(IMAGE_OPTIONAL_HEADER& o) const {
  o.Magic = static_cast<std::uint16_t>(edOHMagic->Value());
  o.MajorLinkerVersion = kLinkerMajor;
  o.MinorLinkerVersion = kLinkerMinor;
  o.SizeOfCode = edOHSizeCode->Value();
  o.SizeOfInitializedData = edOHSIData->Value();
  o.SizeOfUninitializedData = edOHSUData->Value();
  o.AddressOfEntryPoint = edOHAdrEPnt->Value();
  o.BaseOfCode = edOHBaseCode->Value();
  o.BaseOfData = edOHBaseData->Value();
  o.ImageBase = edOHImageBase->Value();
  o.SectionAlignment = edOHSecAlg->Value();
  o.FileAlignment = edOHFileAlg->Value();
  o.MajorOperatingSystemVersion = kOSMajor;
  o.MinorOperatingSystemVersion = kOSMinor;
  o.MajorImageVersion = kImageVersion;
  o.MinorImageVersion = kImageVersion;
  o.SizeOfImage = edOHSizeImage->Value();
  o.SizeOfHeaders = edOHSizeHdr->Value();
  o.CheckSum = edOHCheckSum->Value();
  if (const auto subsystem = ChosenPickValue(cbOHSubsys, kSubsystems)) o.Subsystem = static_cast<std::uint16_t>(*subsystem);
  o.SizeOfStackReserve = edOHStackRes->Value();
  o.SizeOfStackCommit = edOHStackCom->Value();
  o.SizeOfHeapReserve = edOHHeapRes->Value();
  o.SizeOfHeapCommit = edOHHeapCom->Value();
  o.LoaderFlags = 0;
  o.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  o.DataDirectory = directories_;
}
