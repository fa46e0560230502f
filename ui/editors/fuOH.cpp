/*
 * Builds the optional header editor: a part size and offset pair, then two columns of fields with
 * the list of data directories. Load copies the image's optional header into the fields and its
 * DataDirectory array into directories_. Store passes StoreFields to ApplyHeaders, which writes
 * the fields into the header it is given. The directory list picks which entry of directories_ the
 * address and size fields show, and edits to those fields go straight into that entry, so edits to
 * several entries add up until Apply. The linker, OS and image versions, LoaderFlags and the
 * directory count are written as constants, not read from fields.
 */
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

// Load picks the entry by its value. StoreFields writes Subsystem only when ChosenPickValue yields
// a value; otherwise o.Subsystem stays as StoreFields received it.
constexpr TPickItem kSubsystems[] = {
    {"native", 1}, {"windows_gui", 2}, {"windows_cui", 3}, {"os2_cui", 5}, {"posix_cui", 7}, {"windows_ce_gui", 9},
};

// One label per data directory in index order, so a list row number is also the index into
// directories_, which SelectedDirectory relies on.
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
  // The width is the text's advance plus 12; for example, if "02.23" advances 30 pixels in the
  // field's font, the field is 42 pixels wide.
  auto* edit = new QLineEdit(QString::fromLatin1(text));
  // Read-only because StoreFields writes the version constants, not this text.
  edit->setReadOnly(true);
  constexpr int kFrameAndMargins = 12;
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + kFrameAndMargins);
  return edit;
}

}  // namespace

TfmOH::TfmOH(TProjectDocument& document, TDialogs& dialogs)
    : TEditorWindow(document, dialogs, ppOptionalHeader, QStringLiteral("Дополнительный заголовок"),
                    WindowItem::Target{WindowItem::Kind::OptionalHeader}) {
  sizeEdit = form->AddPartSize(QStringLiteral("Размер дополнительного заголовка"), 4, 65535);
  offsetEdit = form->AddPartOffset(QStringLiteral("Файловое смещение заголовка"));
  // The columns layout is set on the form's group box, so both columns sit inside that frame.
  auto* columns = new QHBoxLayout(form->Group());
  columns->setContentsMargins(TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin, TEditorForm::kMargin);
  columns->setSpacing(TEditorForm::kSpacing);
  columns->addLayout(BuildLeftColumn());
  columns->addLayout(BuildRightColumn());
  // Called last so the fixed client size applies once every row and the list exist.
  Open(QSize(487, 473));
}

// The rows, then the list of directories under its title.
QLayout* TfmOH::BuildLeftColumn() {
  QFormLayout* left = TEditorForm::NewRows();
  magicEdit = TEditorForm::AddHex(left, QStringLiteral("Magic"), 4, 65535);
  left->addRow(QStringLiteral("LinkerVer"), linkerVersionEdit = FixedText("02.23"));
  sizeOfCodeEdit = TEditorForm::AddDword(left, QStringLiteral("SizeOfCode"));
  sizeOfInitializedDataEdit = TEditorForm::AddDword(left, QStringLiteral("SizeOfInitializedData"));
  sizeOfUninitializedDataEdit = TEditorForm::AddDword(left, QStringLiteral("SizeOfUninitializedData"));
  entryPointEdit = TEditorForm::AddDword(left, QStringLiteral("AdressOfEntryPoint"));
  baseOfCodeEdit = TEditorForm::AddDword(left, QStringLiteral("BaseOfCode"));
  baseOfDataEdit = TEditorForm::AddDword(left, QStringLiteral("BaseOfData"));
  imageBaseEdit = TEditorForm::AddDword(left, QStringLiteral("ImageBase"));
  sectionAlignmentEdit = TEditorForm::AddDword(left, QStringLiteral("SectionAlignment"));
  fileAlignmentEdit = TEditorForm::AddDword(left, QStringLiteral("FileAlignment"));
  // Display only; StoreFields writes kOSMajor and kOSMinor whatever this shows.
  left->addRow(QStringLiteral("OSVer"), osVersionEdit = FixedText("0004.0000"));
  left->addRow(QStringLiteral("ImageVer"), imageVersionEdit = FixedText("0000.0000"));
  auto* column = new QVBoxLayout;
  column->setSpacing(TEditorForm::kRowGap);
  column->addLayout(left);
  column->addWidget(new QLabel(QStringLiteral("ImageDataDirectory")));
  column->addWidget(BuildDirectoryList());
  // The stretch takes any extra height, so the fixed-height list stays right under its title.
  column->addStretch(1);
  return column;
}

// The rows, then the two fields of the selected directory.
QFormLayout* TfmOH::BuildRightColumn() {
  QFormLayout* right = TEditorForm::NewRows();
  right->addRow(QStringLiteral("SubsystemVer"), subsystemVersionEdit = FixedText("0004.0000"));
  reservedEdit = TEditorForm::AddHex(right, QStringLiteral("Reserved"), 8, 0, true);
  sizeOfImageEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfImage"));
  sizeOfHeadersEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeaders"));
  checkSumEdit = TEditorForm::AddDword(right, QStringLiteral("CheckSum"));
  subsystemBox = new QComboBox;
  subsystemBox->setMaxVisibleItems(8);
  FillPickList(subsystemBox, kSubsystems);
  right->addRow(QStringLiteral("Subsystem"), subsystemBox);
  dllCharacteristicsEdit = TEditorForm::AddHex(right, QStringLiteral("DllCharacteristics"), 8, 0, true);
  stackReserveEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfStackReserve"));
  stackCommitEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfStackCommit"));
  heapReserveEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeapReserve"));
  heapCommitEdit = TEditorForm::AddDword(right, QStringLiteral("SizeOfHeapCommit"));
  loaderFlagsEdit = TEditorForm::AddHex(right, QStringLiteral("LoaderFlags"), 8, 0, true);
  rvaCountEdit = TEditorForm::AddDword(right, QStringLiteral("NumberOfRVAandSizes"), true);
  // Shows the fixed count; StoreFields writes the same constant and never reads this field.
  rvaCountEdit->SetValue(IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
  directoryAddressEdit = TEditorForm::AddDword(right, QStringLiteral("VirtualAdress"));
  directorySizeEdit = TEditorForm::AddDword(right, QStringLiteral("Size"));
  // With no row selected, SelectedDirectory gives -1 and the edit reaches no entry of
  // directories_.
  connect(directoryAddressEdit, &THexEdit::OnChange, this, [this] {
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].VirtualAddress = directoryAddressEdit->Value();
  });
  connect(directorySizeEdit, &THexEdit::OnChange, this, [this] {
    // Only Size of the selected entry changes; its VirtualAddress keeps the value already stored.
    if (const int k = SelectedDirectory(); k >= 0) directories_[k].Size = directorySizeEdit->Value();
  });
  return right;
}

// Three lines high; the selected directory's fields are in the right column.
QListWidget* TfmOH::BuildDirectoryList() {
  directoryList = new QListWidget;
  // Row k holds kDirectoryNames[k], which keeps row numbers equal to directory indices.
  for (const char* name : kDirectoryNames) directoryList->addItem(QString::fromLatin1(name));
  // The height is three rows plus the top and bottom frames; for example, with 16-pixel rows and a
  // 1-pixel frame it is 3*16 + 2 = 50.
  directoryList->setFixedHeight(3 * directoryList->sizeHintForRow(0) + 2 * directoryList->frameWidth());
  // Never scrolled sideways: every name whole beside the vertical scroll bar;
  // no wider, as a scroll area's own hint would make the window wider than drawn.
  directoryList->setFixedWidth(directoryList->sizeHintForColumn(0) + 2 * directoryList->frameWidth() +
                           directoryList->verticalScrollBar()->sizeHint().width());
  // The selection, not the click: keys and the program move it too.
  connect(directoryList, &QListWidget::itemSelectionChanged, this, &TfmOH::DirectorySelected);
  return directoryList;
}

void TfmOH::Load() {
  const IMAGE_OPTIONAL_HEADER& o = document_.Image().GetOptionalHeader();
  magicEdit->SetValue(o.Magic);
  sizeOfCodeEdit->SetValue(o.SizeOfCode);
  sizeOfInitializedDataEdit->SetValue(o.SizeOfInitializedData);
  sizeOfUninitializedDataEdit->SetValue(o.SizeOfUninitializedData);
  entryPointEdit->SetValue(o.AddressOfEntryPoint);
  baseOfCodeEdit->SetValue(o.BaseOfCode);
  baseOfDataEdit->SetValue(o.BaseOfData);
  imageBaseEdit->SetValue(o.ImageBase);
  sectionAlignmentEdit->SetValue(o.SectionAlignment);
  fileAlignmentEdit->SetValue(o.FileAlignment);
  sizeOfImageEdit->SetValue(o.SizeOfImage);
  sizeOfHeadersEdit->SetValue(o.SizeOfHeaders);
  checkSumEdit->SetValue(o.CheckSum);
  ChoosePickItem(subsystemBox, kSubsystems, o.Subsystem);
  stackReserveEdit->SetValue(o.SizeOfStackReserve);
  stackCommitEdit->SetValue(o.SizeOfStackCommit);
  heapReserveEdit->SetValue(o.SizeOfHeapReserve);
  heapCommitEdit->SetValue(o.SizeOfHeapCommit);
  // Replaces the whole array, so any unapplied edits to directory entries are dropped on reload.
  directories_ = o.DataDirectory;
  DirectorySelected();  // the selected directory's fields as loaded
}

// Returns -1 when nothing is selected; otherwise the row of the first selected item, which is the
// directory index.
int TfmOH::SelectedDirectory() const {
  const QList<QListWidgetItem*> selected = directoryList->selectedItems();
  return selected.isEmpty() ? -1 : directoryList->row(selected.first());
}

void TfmOH::DirectorySelected() {
  const int k = SelectedDirectory();
  // With no selection the two fields keep whatever they last showed.
  if (k < 0) return;
  const IMAGE_DATA_DIRECTORY entry = directories_[k];  // the first field's change must not alter the second
  directoryAddressEdit->SetValue(entry.VirtualAddress);
  directorySizeEdit->SetValue(entry.Size);
}

void TfmOH::Store() {
  // StoreFields fills headers.optionalHeader from the fields and directories_; ApplyHeaders
  // decides what happens to the result.
  ApplyHeaders([this](TFixedHeaders& headers) { StoreFields(headers.optionalHeader); });
}

void TfmOH::StoreFields(IMAGE_OPTIONAL_HEADER& o) const {
  // Magic is 16 bits wide; the cast keeps only the low 16 bits of the field's value.
  o.Magic = static_cast<std::uint16_t>(magicEdit->Value());
  o.MajorLinkerVersion = kLinkerMajor;
  o.MinorLinkerVersion = kLinkerMinor;
  o.SizeOfCode = sizeOfCodeEdit->Value();
  o.SizeOfInitializedData = sizeOfInitializedDataEdit->Value();
  o.SizeOfUninitializedData = sizeOfUninitializedDataEdit->Value();
  o.AddressOfEntryPoint = entryPointEdit->Value();
  o.BaseOfCode = baseOfCodeEdit->Value();
  o.BaseOfData = baseOfDataEdit->Value();
  o.ImageBase = imageBaseEdit->Value();
  o.SectionAlignment = sectionAlignmentEdit->Value();
  o.FileAlignment = fileAlignmentEdit->Value();
  o.MajorOperatingSystemVersion = kOSMajor;
  o.MinorOperatingSystemVersion = kOSMinor;
  // Both the major and the minor image version get kImageVersion.
  o.MajorImageVersion = kImageVersion;
  o.MinorImageVersion = kImageVersion;
  o.SizeOfImage = sizeOfImageEdit->Value();
  o.SizeOfHeaders = sizeOfHeadersEdit->Value();
  o.CheckSum = checkSumEdit->Value();
  if (const auto subsystem = ChosenPickValue(subsystemBox, kSubsystems)) o.Subsystem = static_cast<std::uint16_t>(*subsystem);
  o.SizeOfStackReserve = stackReserveEdit->Value();
  o.SizeOfStackCommit = stackCommitEdit->Value();
  o.SizeOfHeapReserve = heapReserveEdit->Value();
  o.SizeOfHeapCommit = heapCommitEdit->Value();
  o.LoaderFlags = 0;
  // The count and the array written on the next line both have IMAGE_NUMBEROF_DIRECTORY_ENTRIES
  // entries.
  o.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  o.DataDirectory = directories_;
}
