#include "fuOH.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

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

QLineEdit* FixedText(const char* text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text));
  edit->setReadOnly(true);
  return edit;
}

// "ImageDataDirectory" followed by a line across the group.
QLayout* DirectoriesTitle() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* title = new QHBoxLayout;
  title->addWidget(new QLabel(QStringLiteral("ImageDataDirectory")));
  title->addWidget(line, 1);
  return title;
}

}  // namespace

TfmOH::TfmOH(TProjectDocument& document)
    : TEditorWindow(document, ppOptionalHeader, QStringLiteral("Дополнительный заголовок"),
                    WindowItem::Target{WindowItem::Kind::OptionalHeader}) {
  edOHSize = form->AddPartSize(QStringLiteral("Размер дополнительного заголовка"), 4, 65535);
  edOHPos = form->AddPartOffset(QStringLiteral("Файловое смещение заголовка"));
  auto* columns = new QHBoxLayout;
  columns->addLayout(BuildLeftColumn());
  columns->addLayout(BuildRightColumn());
  auto* group = new QVBoxLayout(form->Group());
  group->addLayout(columns);
  group->addLayout(BuildDirectories());
  Open(QSize(487, 473));
}

QFormLayout* TfmOH::BuildLeftColumn() {
  auto* left = new QFormLayout;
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
  return left;
}

QFormLayout* TfmOH::BuildRightColumn() {
  auto* right = new QFormLayout;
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
  return right;
}

// The directories' title, and below it the list of directories beside the
// two fields of the selected one.
QLayout* TfmOH::BuildDirectories() {
  lbDataDir = new QListWidget;
  for (const char* name : kDirectoryNames) lbDataDir->addItem(QString::fromLatin1(name));
  lbDataDir->setFixedHeight(3 * lbDataDir->sizeHintForRow(0) + 2 * lbDataDir->frameWidth());
  // The selection, not the click: keys and the program move it too.
  connect(lbDataDir, &QListWidget::itemSelectionChanged, this, &TfmOH::DirectorySelected);
  auto* fields = new QFormLayout;
  edOHDDVa = TEditorForm::AddDword(fields, QStringLiteral("VirtualAdress"));
  edOHDDSize = TEditorForm::AddDword(fields, QStringLiteral("Size"));
  connect(edOHDDVa, &THexEdit::OnChange, this, [this] {
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].VirtualAddress = edOHDDVa->Value();
  });
  connect(edOHDDSize, &THexEdit::OnChange, this, [this] {
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].Size = edOHDDSize->Value();
  });
  auto* list = new QHBoxLayout;
  list->addWidget(lbDataDir, 1);
  list->addLayout(fields, 1);
  auto* directories = new QVBoxLayout;
  directories->addLayout(DirectoriesTitle());
  directories->addLayout(list);
  return directories;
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
