#include "fuSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bases/EditorForm.h"
#include "ui/bases/PanePlacement.h"
#include "SectionGrid.h"
#include "model/coff/COFFStructure.h"
#include "model/disassembly/OperandNames.h"
#include "ui/controls/ByteSelection.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/controls/HexEdit.h"
#include "ui/controls/HexQString.h"
#include "ui/document/ProjectDocument.h"
#include "model/image/SectionOps.h"

using namespace tessel;

namespace {

constexpr int kWidth = 514, kInitialHeight = 375, kPagesHeight = 154;

// A tab a few pixels wider than its caption, which brings its own blanks,
// as the window was drawn; the style's wider padding would make the four
// captions wider than the window.
class TTightTabsStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    constexpr int kTabPadding = 8;
    if (metric == PM_TabBarTabHSpace) return kTabPadding;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

QStyle* TightTabsStyle() {
  static auto* style = new TTightTabsStyle;  // shared by every builder, lives as long as the program
  return style;
}

// A button that runs handler, its errors told through dialogs.
QPushButton* Button(const QString& caption, QWidget* owner, void (TfmSecBuilder::*handler)(), TfmSecBuilder* window,
                    TDialogs& dialogs) {
  auto* button = new QPushButton(caption, owner);
  QObject::connect(button, &QPushButton::clicked, window, [window, handler, &dialogs] {
    dialogs.RunGuarded(window, [window, handler] { (window->*handler)(); });
  });
  return button;
}

// A page of two columns of labelled fields.
struct TTwoColumns {
  QWidget* page = new QWidget;
  QFormLayout* left = new QFormLayout;
  QFormLayout* right = new QFormLayout;
  TTwoColumns() {
    auto* columns = new QHBoxLayout(page);
    columns->addLayout(left);
    columns->addLayout(right);
  }
};

QString AddressText(std::optional<std::uint32_t> address) {
  return address ? HexQString(*address, 8) : QStringLiteral("вне 32 бит");
}

QString AddressesText(const TByteAddresses& at) {
  return QStringLiteral("Смещение %1  RVA %2  VA %3  Файл %4")
      .arg(AddressText(at.offset), AddressText(at.rva), AddressText(at.va), AddressText(at.fileOffset));
}

// "00001010–0000101F", joined so a wrapped line never parts its ends; out
// of 32 bits when either end is.
QString RangeText(std::optional<std::uint32_t> first, std::optional<std::uint32_t> last) {
  return first && last ? AddressText(first) + QStringLiteral("–\u2060") + AddressText(last) : AddressText(std::nullopt);
}

// The length in as few digits as it takes: the line should fit the window's
// width; where a wider font or a longer length wraps it, it wraps between
// the pairs, each name kept with its value.
QString SelectionAddressesText(const TByteAddresses& first, const TByteAddresses& last) {
  return QStringLiteral("Выделено\u00A0%1  RVA\u00A0%2  VA\u00A0%3  длина\u00A0%4h")
      .arg(RangeText(first.offset, last.offset), RangeText(first.rva, last.rva), RangeText(first.va, last.va),
           HexQString(last.offset - first.offset + 1, 1));
}

// Enables a field together with the label the form put beside it.
void EnableRow(QFormLayout* form, QWidget* field, bool enabled) {
  field->setEnabled(enabled);
  if (QWidget* label = form->labelForField(field)) label->setEnabled(enabled);
}

}  // namespace

TfmSecBuilder::TfmSecBuilder(TProjectDocument& document, TDialogs& dialogs, int sectionIndex)
    : TSectionWindow(document, QStringLiteral("Конструктор "), WindowItem::Kind::Section, sectionIndex),
      document_(document),
      dialogs_(dialogs) {
  auto* client = new QWidget;
  model = new TSectionByteModel(document, dialogs, sectionIndex, client);
  byteGrid = new TByteGrid(model, client);
  byteGrid->setAccessibleName(QStringLiteral("Байты секции"));
  connect(byteGrid, &TByteGrid::CellSelected, this, &TfmSecBuilder::CellSelected);
  const TByteCopyActions copies =
      AddByteCopyActions(byteGrid, [this](TByteCopyFormat format) { CopyBytes(SelectedSectionBytes(), format); });
  copyHexAction = copies.hex;
  copyCArrayAction = copies.cArray;
  copyTextAction = copies.text;
  auto* separator = new QAction(byteGrid);
  separator->setSeparator(true);
  byteGrid->addAction(separator);
  const auto pasteAction = [this](const QString& text, TByteCopyFormat format) {
    auto* action = new QAction(text, byteGrid);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, [this, format] {
      dialogs_.RunGuarded(this, [this, format] { PasteClipboard(format); });
    });
    byteGrid->addAction(action);
    return action;
  };
  pasteHexAction = pasteAction(QStringLiteral("&Вставить hex"), TByteCopyFormat::Hex);
  pasteHexAction->setShortcut(QKeySequence::Paste);
  pasteTextAction = pasteAction(QStringLiteral("Вставить как т&екст (Windows-1251)"), TByteCopyFormat::Text);
  addressLabel = new QLabel;
  addressLabel->setContentsMargins(4, 2, 4, 2);
  addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // an address to copy
  selectionLabel = new QLabel;
  selectionLabel->setContentsMargins(4, 0, 4, 2);
  selectionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  selectionLabel->setWordWrap(true);  // a wider font breaks the line rather than widen the window
  selectionLabel->hide();
  connect(this, &QMdiSubWindow::aboutToActivate, this, &TfmSecBuilder::ShowAddresses);
  // At the VAs of the headers of the moment, with the imports as the section bytes have them now and
  // the object's symbols where its sections are found in them.
  disassemblyPane = new TDisassemblyPane(
      [this] { return ImageSectionDisassembly(document_.Image(), SectionIndex(), &document_.ObjectFile()); });
  disassemblyPane->setVisible((document.Image().GetSectionHeader(sectionIndex).Characteristics & IMAGE_SCN_CNT_CODE) != 0);
  // Any section's bytes may hold the import table that names the calls.
  connect(&document, &TProjectDocument::SectionBytesChanged, disassemblyPane, &TDisassemblyPane::Refresh);
  connect(disassemblyPane, &TDisassemblyPane::OffsetChosen, this, &TfmSecBuilder::ShowByte);
  disassemblyCheck = disassemblyPane->MakeSwitch(client);
  // The selected instruction's bytes are tinted in the grid while the pane is shown.
  const auto tintInstruction = [this] {
    byteGrid->SetTintedBytes(disassemblyPane->isHidden() ? std::nullopt : disassemblyPane->SelectedBytes());
  };
  connect(disassemblyPane, &TDisassemblyPane::SelectionChanged, this, tintInstruction);
  connect(disassemblyCheck, &QCheckBox::toggled, this, tintInstruction);
  connect(disassemblyCheck, &QCheckBox::toggled, this, &TfmSecBuilder::FitToFrame);
  operationPages = new QTabWidget;
  operationPages->tabBar()->setStyle(TightTabsStyle());
  operationPages->setUsesScrollButtons(false);  // every caption whole
  operationPages->setElideMode(Qt::ElideNone);
  operationPages->addTab(BuildCopyPage(), QStringLiteral(" Вставка из секций COFF "));
  operationPages->addTab(BuildFillPage(), QStringLiteral(" Заполнение "));
  operationPages->addTab(BuildDescriptorPage(), QStringLiteral(" ImageImportDescriptor "));
  operationPages->addTab(BuildWordAndStringPage(), QStringLiteral(" Вставка DWORD/ASCIIZ "));
  operationPages->setFixedHeight(std::max(kPagesHeight, operationPages->minimumSizeHint().height()));
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bytesRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  bytesRow_->setSpacing(0);
  bytesRow_->addWidget(byteGrid, 1);
  bytesRow_->addWidget(disassemblyPane, 1);
  column->addLayout(bytesRow_, 1);
  auto* status = new QHBoxLayout;
  status->addWidget(addressLabel, 1);
  status->addWidget(disassemblyCheck);
  column->addLayout(status);
  column->addWidget(selectionLabel);
  column->addWidget(operationPages);
  setWidget(client);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);

  const bool hasBytes = model->Size() > 0;
  for (QPushButton* button : {copyButton, fillButton, insertDescriptorButton, insertDwordButton, insertStringButton}) button->setEnabled(hasBytes);
  byteGrid->SelectCell(1, 0);
  // The builder shows the section's bytes as they are: new bytes of another
  // size close it, as they always did; changed headers move its addresses.
  connect(&document, &TProjectDocument::SectionResized, this, [this](int section) {
    if (section == SectionIndex()) close();
  });
  connect(&document, &TProjectDocument::HeadersChanged, this, [this] {
    if (SectionIndex() >= document_.Image().SectionCount()) return;
    ShowAddresses();
    disassemblyPane->Refresh();
  });
}

// As wide as the pages need, at least as drawn, with the pane beside the
// bytes or below them as the workspace has room; only the height changes.
void TfmSecBuilder::FitToFrame() {
  // Measured with the pane below, where it asks for no width of its own.
  bytesRow_->setDirection(QBoxLayout::TopToBottom);
  disassemblyPane->setMinimumWidth(0);
  disassemblyPane->setMaximumWidth(QWIDGETSIZE_MAX);
  // The pane may just have been shown, hidden or moved: every layout's size must be worked
  // out again, and the window's layout told, which keeps the client's sizes of the last placing.
  for (QLayout* layout : widget()->findChildren<QLayout*>()) layout->invalidate();
  widget()->updateGeometry();
  const int bytesWidth = std::max(kWidth, TSectionWindow::sizeHint().width());
  FitPanedWindow(this, bytesRow_, disassemblyPane, bytesWidth, kInitialHeight, kInitialHeight, WorkspaceRoom());
}

QSize TfmSecBuilder::sizeHint() const { return {TSectionWindow::sizeHint().width(), kInitialHeight}; }

std::uint64_t TfmSecBuilder::CursorOffset() const { return byteGrid->CurrentOffset().value_or(0); }

void TfmSecBuilder::ShowByte(std::uint64_t offset) {
  byteGrid->SelectCell(static_cast<int>(offset % 16) + 1, static_cast<int>(offset / 16));
  byteGrid->setFocus();
}

QWidget* TfmSecBuilder::BuildCopyPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* source = columns.left;
  QFormLayout* form = columns.right;
  sourceSectionBox = new QComboBox;
  sourceSectionBox->setMaxVisibleItems(8);
  const TCOFF& object = document_.ObjectFile();
  for (int i = 0; i < object.SectionHeadersInFile(); ++i)
    sourceSectionBox->addItem(QString::fromStdString(ObjectSectionName(object, *object.GetSectionHeader(i))));
  wholeSectionCheck = new QCheckBox(QStringLiteral("Копировать всю секцию"));
  source->addRow(new QLabel(QStringLiteral("Секция COFF")));
  source->addRow(sourceSectionBox);
  source->addRow(wholeSectionCheck);
  sourceOffsetEdit = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции COFF"));
  targetOffsetEdit = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции PE"));
  copySizeEdit = TEditorForm::AddDword(form, QStringLiteral("Количество байт"));
  copyButton = Button(QStringLiteral("Копировать"), page, &TfmSecBuilder::Copy, this, dialogs_);
  source->addRow(copyButton);
  const auto chosen = [this, form] {
    EnableRow(form, sourceOffsetEdit, !wholeSectionCheck->isChecked());
    EnableRow(form, copySizeEdit, !wholeSectionCheck->isChecked());
    CopySourceChosen();
  };
  connect(sourceSectionBox, &QComboBox::currentIndexChanged, this, chosen);
  connect(wholeSectionCheck, &QCheckBox::clicked, this, chosen);
  if (sourceSectionBox->count() > 0) chosen();  // the first section is picked
  return page;
}

void TfmSecBuilder::CopySourceChosen() {
  const auto header = document_.ObjectFile().GetSectionHeader(sourceSectionBox->currentIndex());
  sourceOffsetEdit->SetValue(0);
  copySizeEdit->SetValue(header ? std::uint32_t{header->SizeOfRawData} : 0u);
}

QWidget* TfmSecBuilder::BuildFillPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* pattern = columns.left;
  QFormLayout* form = columns.right;
  fillPatternEdit = TEditorForm::AddHex(pattern, QStringLiteral("Шаблон заполнения"), 2, 0xFF);
  fillWholeCheck = new QCheckBox(QStringLiteral("Заполнить всю секцию"));
  pattern->addRow(fillWholeCheck);
  fillOffsetEdit = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции PE"));
  fillCountEdit = TEditorForm::AddDword(form, QStringLiteral("Количество байт"));
  fillButton = Button(QStringLiteral("Заполнить"), page, &TfmSecBuilder::Fill, this, dialogs_);
  pattern->addRow(fillButton);
  connect(fillWholeCheck, &QCheckBox::clicked, this, [this, form] {
    EnableRow(form, fillOffsetEdit, !fillWholeCheck->isChecked());
    EnableRow(form, fillCountEdit, !fillWholeCheck->isChecked());
    FillAllClicked();
  });
  return page;
}

void TfmSecBuilder::FillAllClicked() {
  fillOffsetEdit->SetValue(0);
  fillCountEdit->SetValue(model->Size());
}

QWidget* TfmSecBuilder::BuildDescriptorPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* left = columns.left;
  QFormLayout* right = columns.right;
  originalFirstThunkEdit = TEditorForm::AddDword(left, QStringLiteral("OriginalFirstThunk"));
  timeDateStampEdit = TEditorForm::AddDword(left, QStringLiteral("TimeDateStamp"));
  forwarderChainEdit = TEditorForm::AddDword(left, QStringLiteral("ForwarderChain"), true);
  descriptorNameEdit = TEditorForm::AddDword(right, QStringLiteral("Name"));
  firstThunkEdit = TEditorForm::AddDword(right, QStringLiteral("FirstThunk"));
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setAccessibleName(QStringLiteral("Разделитель"));  // a reader lands on it as on the toolbar's
  line->setFrameShadow(QFrame::Sunken);
  right->addRow(line);
  descriptorOffsetEdit = TEditorForm::AddDword(right, QStringLiteral("Смещение в секции PE"));
  insertDescriptorButton = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertDescriptor, this, dialogs_);
  right->addRow(insertDescriptorButton);
  return page;
}

QWidget* TfmSecBuilder::BuildWordAndStringPage() {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  auto* word = new QFormLayout;
  dwordEdit = TEditorForm::AddDword(word, QStringLiteral("DWORD"));
  dwordOffsetEdit = TEditorForm::AddDword(word, QStringLiteral("Смещение в секции PE"));
  insertDwordButton = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertWord, this, dialogs_);
  word->addRow(insertDwordButton);
  auto* text = new QFormLayout;
  stringEdit = new QLineEdit;
  text->addRow(QStringLiteral("ASCIIZ строка"), stringEdit);
  stringOffsetEdit = TEditorForm::AddDword(text, QStringLiteral("Смещение в секции PE"));
  insertStringButton = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertString, this, dialogs_);
  text->addRow(insertStringButton);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setAccessibleName(QStringLiteral("Разделитель"));
  divider->setFrameShadow(QFrame::Sunken);
  columns->addLayout(word, 1);  // halves of equal width: the string field does not crowd out the word's
  columns->addWidget(divider);
  columns->addLayout(text, 1);
  return page;
}

void TfmSecBuilder::CellSelected(std::uint32_t offset) {
  disassemblyPane->Select(offset);
  for (THexEdit* field : {targetOffsetEdit, descriptorOffsetEdit, dwordOffsetEdit, stringOffsetEdit}) field->SetValue(offset);
  if (!fillWholeCheck->isChecked()) fillOffsetEdit->SetValue(offset);
  ShowAddresses();
}

void TfmSecBuilder::ShowAddresses() {
  const TPE& image = document_.Image();
  const auto addresses = [&image, this](std::uint32_t offset) {
    return AddressesOf(offset, image.GetSectionHeader(SectionIndex()), image.GetOptionalHeader());
  };
  const auto offset = byteGrid->CurrentOffset();
  addressLabel->setText(offset ? AddressesText(addresses(*offset)) : QString());
  const auto selected = byteGrid->SelectedBytes();
  const bool several = selected && selected->second - selected->first > 1;
  if (several) selectionLabel->setText(SelectionAddressesText(addresses(selected->first), addresses(selected->second - 1)));
  selectionLabel->setVisible(several);
}

std::vector<std::uint8_t> TfmSecBuilder::SelectedSectionBytes() const {
  const auto selected = byteGrid->SelectedBytes();
  const TSectionBytes& bytes = document_.Image().SectionBytes(SectionIndex());
  if (!selected || selected->second > bytes.Size()) return {};  // the section shrank under the grid
  return bytes.Copy(selected->first, selected->second - selected->first);
}

// Over the bytes from the selection's start (the cursor's byte when one
// is selected) on, as one step; what does not fit before the section's
// end is cut, and the person told how much.
void TfmSecBuilder::PasteClipboard(TByteCopyFormat format) {
  const auto selected = byteGrid->SelectedBytes();
  if (!selected) return;  // a section without bytes
  const QString text = QApplication::clipboard()->text();
  const TPastedBytes pasted = PastedBytes(text.toStdString(), format);
  if (!pasted.error.empty()) {
    dialogs_.ShowMessage(this, QString::fromStdString(pasted.error) + QStringLiteral(". Ничего не вставлено."),
                         QMessageBox::Warning);
    return;
  }
  if (pasted.bytes.empty()) {
    dialogs_.ShowMessage(this, QStringLiteral("В буфере обмена нет байтов: вставлять нечего."), QMessageBox::Information);
    return;
  }
  const std::uint32_t start = selected->first;
  const std::int64_t written = document_.Paste(SectionIndex(), start, pasted.bytes);
  byteGrid->SelectBytes(start, static_cast<std::uint32_t>(start + written));  // where they went, and their addresses
  const auto cut = static_cast<std::int64_t>(pasted.bytes.size()) - written;
  if (cut > 0)
    dialogs_.ShowMessage(this,
                         QStringLiteral("Вставлено %1 байт из %2: %3 байт не поместились до конца секции и отброшены.")
                             .arg(written)
                             .arg(pasted.bytes.size())
                             .arg(cut),
                         QMessageBox::Information);
}

void TfmSecBuilder::Copy() {
  document_.Copy(SectionIndex(), targetOffsetEdit->Value(), sourceSectionBox->currentIndex(), sourceOffsetEdit->Value(),
                 static_cast<std::int32_t>(copySizeEdit->Value()));
}

void TfmSecBuilder::Fill() {
  document_.Fill(SectionIndex(), fillOffsetEdit->Value(), static_cast<std::int32_t>(fillCountEdit->Value()),
                 static_cast<std::uint8_t>(fillPatternEdit->Value()));
}

void TfmSecBuilder::InsertDescriptor() {
  IMAGE_IMPORT_DESCRIPTOR descriptor{};
  descriptor.OriginalFirstThunk = originalFirstThunkEdit->Value();
  descriptor.TimeDateStamp = timeDateStampEdit->Value();
  descriptor.ForwarderChain = forwarderChainEdit->Value();
  descriptor.Name = descriptorNameEdit->Value();
  descriptor.FirstThunk = firstThunkEdit->Value();
  document_.InsertDescriptor(SectionIndex(), descriptorOffsetEdit->Value(), descriptor);
}

void TfmSecBuilder::InsertWord() { document_.InsertWord(SectionIndex(), dwordOffsetEdit->Value(), dwordEdit->Value()); }

void TfmSecBuilder::InsertString() {
  const QString text = stringEdit->text();
  if (text.isEmpty()) return;  // nothing written, nothing modified
  document_.InsertString(SectionIndex(), stringOffsetEdit->Value(), text);
}
