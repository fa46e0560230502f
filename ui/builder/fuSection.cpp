#include "fuSection.h"

#include <QCheckBox>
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

#include "ui/bases/EditorForm.h"
#include "SectionGrid.h"
#include "model/disassembly/OperandNames.h"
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

QPushButton* Button(const QString& caption, QWidget* owner, void (TfmSecBuilder::*handler)(), TfmSecBuilder* window) {
  auto* button = new QPushButton(caption, owner);
  QObject::connect(button, &QPushButton::clicked, window, [window, handler] { (window->*handler)(); });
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

QString AddressesText(const TByteAddresses& at) {
  const auto hex = [](std::optional<std::uint32_t> value) {
    return value ? HexQString(*value, 8) : QStringLiteral("вне 32 бит");
  };
  return QStringLiteral("Смещение %1  RVA %2  VA %3  Файл %4")
      .arg(hex(at.offset), hex(at.rva), hex(at.va), hex(at.fileOffset));
}

// Enables a field together with the label the form put beside it.
void EnableRow(QFormLayout* form, QWidget* field, bool enabled) {
  field->setEnabled(enabled);
  if (QWidget* label = form->labelForField(field)) label->setEnabled(enabled);
}

}  // namespace

TfmSecBuilder::TfmSecBuilder(TProjectDocument& document, int sectionIndex)
    : TSectionWindow(document, QStringLiteral("Конструктор "), WindowItem::Kind::Section, sectionIndex),
      document_(document) {
  auto* client = new QWidget;
  model = new TSectionByteModel(document, sectionIndex, client);
  Grid = new TByteGrid(model, client);
  connect(Grid, &TByteGrid::CellSelected, this, &TfmSecBuilder::CellSelected);
  lAddresses = new QLabel;
  lAddresses->setContentsMargins(4, 2, 4, 2);
  lAddresses->setTextInteractionFlags(Qt::TextSelectableByMouse);  // an address to copy
  connect(this, &QMdiSubWindow::aboutToActivate, this, &TfmSecBuilder::ShowAddresses);
  // At the VAs of the headers of the moment, with the imports as the section bytes have them now and
  // the object's symbols where its sections are found in them.
  pnDisasm = new TDisassemblyPane(
      [this] { return ImageSectionDisassembly(document_.Image(), SectionIndex(), &document_.ObjectFile()); });
  pnDisasm->setVisible((document.Image().GetSectionHeader(sectionIndex).Characteristics & IMAGE_SCN_CNT_CODE) != 0);
  // Any section's bytes may hold the import table that names the calls.
  connect(&document, &TProjectDocument::SectionBytesChanged, pnDisasm, &TDisassemblyPane::Refresh);
  connect(pnDisasm, &TDisassemblyPane::OffsetChosen, this, &TfmSecBuilder::ShowByte);
  chkDisasm = pnDisasm->MakeSwitch(client);
  // The selected instruction's bytes are tinted in the grid while the pane is shown.
  const auto tintInstruction = [this] {
    Grid->SetTintedBytes(pnDisasm->isHidden() ? std::nullopt : pnDisasm->SelectedBytes());
  };
  connect(pnDisasm, &TDisassemblyPane::SelectionChanged, this, tintInstruction);
  connect(chkDisasm, &QCheckBox::toggled, this, tintInstruction);
  connect(chkDisasm, &QCheckBox::toggled, this, &TfmSecBuilder::FitToFrame);
  PC = new QTabWidget;
  PC->tabBar()->setStyle(TightTabsStyle());
  PC->setUsesScrollButtons(false);  // every caption whole
  PC->setElideMode(Qt::ElideNone);
  PC->addTab(BuildCopyPage(), QStringLiteral(" Вставка из секций COFF "));
  PC->addTab(BuildFillPage(), QStringLiteral(" Заполнение "));
  PC->addTab(BuildDescriptorPage(), QStringLiteral(" ImageImportDescriptor "));
  PC->addTab(BuildWordAndStringPage(), QStringLiteral(" Вставка DWORD/ASCIIZ "));
  PC->setFixedHeight(std::max(kPagesHeight, PC->minimumSizeHint().height()));
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bytes = new QHBoxLayout;
  bytes->setSpacing(0);
  bytes->addWidget(Grid, 1);
  bytes->addWidget(pnDisasm);
  column->addLayout(bytes, 1);
  auto* status = new QHBoxLayout;
  status->addWidget(lAddresses, 1);
  status->addWidget(chkDisasm);
  column->addLayout(status);
  column->addWidget(PC);
  setWidget(client);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);

  const bool hasBytes = model->Size() > 0;
  for (QPushButton* button : {Button2, Button3, bnInsert, bnDWORD, bnACIIZ}) button->setEnabled(hasBytes);
  Grid->SelectCell(1, 0);
  // The builder shows the section's bytes as they are: new bytes of another
  // size close it, as they always did; changed headers move its addresses.
  connect(&document, &TProjectDocument::SectionResized, this, [this](int section) {
    if (section == SectionIndex()) close();
  });
  connect(&document, &TProjectDocument::HeadersChanged, this, [this] {
    if (SectionIndex() >= document_.Image().SectionCount()) return;
    ShowAddresses();
    pnDisasm->Refresh();
  });
}

// As wide as the pages need, at least as drawn; only the height changes.
void TfmSecBuilder::FitToFrame() {
  // The pane may just have been shown or hidden: every layout's size must be worked out again.
  for (QLayout* layout : widget()->findChildren<QLayout*>()) layout->invalidate();
  const int pane = pnDisasm->isHidden() ? 0 : TDisassemblyPane::kWidth;
  const int width = std::max(kWidth + pane, TSectionWindow::sizeHint().width());
  setMinimumSize(width, kInitialHeight);
  setMaximumWidth(width);
  resize(width, std::max(height(), kInitialHeight));
}

QSize TfmSecBuilder::sizeHint() const { return {TSectionWindow::sizeHint().width(), kInitialHeight}; }

std::uint64_t TfmSecBuilder::CursorOffset() const { return Grid->CurrentOffset().value_or(0); }

void TfmSecBuilder::ShowByte(std::uint64_t offset) {
  Grid->SelectCell(static_cast<int>(offset % 16) + 1, static_cast<int>(offset / 16));
  Grid->setFocus();
}

QWidget* TfmSecBuilder::BuildCopyPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* source = columns.left;
  QFormLayout* form = columns.right;
  cbCOFF = new QComboBox;
  cbCOFF->setMaxVisibleItems(8);
  const TCOFF& object = document_.ObjectFile();
  for (int i = 0; i < object.SectionHeadersInFile(); ++i)
    cbCOFF->addItem(QString::fromStdString(SectionNameToStr(object.GetSectionHeader(i)->Name)));
  cbAll = new QCheckBox(QStringLiteral("Копировать всю секцию"));
  source->addRow(new QLabel(QStringLiteral("Секция COFF")));
  source->addRow(cbCOFF);
  source->addRow(cbAll);
  edCoffofs = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции COFF"));
  edDestoffs = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции PE"));
  edCOFFsize = TEditorForm::AddDword(form, QStringLiteral("Количество байт"));
  Button2 = Button(QStringLiteral("Копировать"), page, &TfmSecBuilder::Copy, this);
  source->addRow(Button2);
  const auto chosen = [this, form] {
    EnableRow(form, edCoffofs, !cbAll->isChecked());
    EnableRow(form, edCOFFsize, !cbAll->isChecked());
    CopySourceChosen();
  };
  connect(cbCOFF, &QComboBox::currentIndexChanged, this, chosen);
  connect(cbAll, &QCheckBox::clicked, this, chosen);
  if (cbCOFF->count() > 0) chosen();  // the first section is picked
  return page;
}

void TfmSecBuilder::CopySourceChosen() {
  const auto header = document_.ObjectFile().GetSectionHeader(cbCOFF->currentIndex());
  edCoffofs->SetValue(0);
  edCOFFsize->SetValue(header ? std::uint32_t{header->SizeOfRawData} : 0u);
}

QWidget* TfmSecBuilder::BuildFillPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* pattern = columns.left;
  QFormLayout* form = columns.right;
  edTemplate = TEditorForm::AddHex(pattern, QStringLiteral("Шаблон заполнения"), 2, 0xFF);
  chkTempAll = new QCheckBox(QStringLiteral("Заполнить всю секцию"));
  pattern->addRow(chkTempAll);
  edTempoffs = TEditorForm::AddDword(form, QStringLiteral("Смещение в секции PE"));
  edTempCount = TEditorForm::AddDword(form, QStringLiteral("Количество байт"));
  Button3 = Button(QStringLiteral("Заполнить"), page, &TfmSecBuilder::Fill, this);
  pattern->addRow(Button3);
  connect(chkTempAll, &QCheckBox::clicked, this, [this, form] {
    EnableRow(form, edTempoffs, !chkTempAll->isChecked());
    EnableRow(form, edTempCount, !chkTempAll->isChecked());
    FillAllClicked();
  });
  return page;
}

void TfmSecBuilder::FillAllClicked() {
  edTempoffs->SetValue(0);
  edTempCount->SetValue(model->Size());
}

QWidget* TfmSecBuilder::BuildDescriptorPage() {
  const TTwoColumns columns;
  QWidget* page = columns.page;
  QFormLayout* left = columns.left;
  QFormLayout* right = columns.right;
  edOriginalFirstThunk = TEditorForm::AddDword(left, QStringLiteral("OriginalFirstThunk"));
  edTimeDateStamp = TEditorForm::AddDword(left, QStringLiteral("TimeDateStamp"));
  edForwarderChain = TEditorForm::AddDword(left, QStringLiteral("ForwarderChain"), true);
  edName = TEditorForm::AddDword(right, QStringLiteral("Name"));
  edFirstThunk = TEditorForm::AddDword(right, QStringLiteral("FirstThunk"));
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  right->addRow(line);
  edIIDoffs = TEditorForm::AddDword(right, QStringLiteral("Смещение в секции PE"));
  bnInsert = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertDescriptor, this);
  right->addRow(bnInsert);
  return page;
}

QWidget* TfmSecBuilder::BuildWordAndStringPage() {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  auto* word = new QFormLayout;
  edDWORD = TEditorForm::AddDword(word, QStringLiteral("DWORD"));
  edDWoffs = TEditorForm::AddDword(word, QStringLiteral("Смещение в секции PE"));
  bnDWORD = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertWord, this);
  word->addRow(bnDWORD);
  auto* text = new QFormLayout;
  edASCIIZ = new QLineEdit;
  text->addRow(QStringLiteral("ASCIIZ строка"), edASCIIZ);
  edASCIIZoffs = TEditorForm::AddDword(text, QStringLiteral("Смещение в секции PE"));
  bnACIIZ = Button(QStringLiteral("Вставить"), page, &TfmSecBuilder::InsertString, this);
  text->addRow(bnACIIZ);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Sunken);
  columns->addLayout(word, 1);  // halves of equal width: the string field does not crowd out the word's
  columns->addWidget(divider);
  columns->addLayout(text, 1);
  return page;
}

void TfmSecBuilder::CellSelected(std::uint32_t offset) {
  pnDisasm->Select(offset);
  for (THexEdit* field : {edDestoffs, edIIDoffs, edDWoffs, edASCIIZoffs}) field->SetValue(offset);
  if (!chkTempAll->isChecked()) edTempoffs->SetValue(offset);
  ShowAddresses();
}

void TfmSecBuilder::ShowAddresses() {
  const auto offset = Grid->CurrentOffset();
  const TPE& image = document_.Image();
  lAddresses->setText(offset ? AddressesText(AddressesOf(*offset, image.GetSectionHeader(SectionIndex()),
                                                         image.GetOptionalHeader()))
                             : QString());
}

void TfmSecBuilder::Copy() {
  document_.Copy(SectionIndex(), edDestoffs->Value(), cbCOFF->currentIndex(), edCoffofs->Value(),
                 static_cast<std::int32_t>(edCOFFsize->Value()));
}

void TfmSecBuilder::Fill() {
  document_.Fill(SectionIndex(), edTempoffs->Value(), static_cast<std::int32_t>(edTempCount->Value()),
                 static_cast<std::uint8_t>(edTemplate->Value()));
}

void TfmSecBuilder::InsertDescriptor() {
  IMAGE_IMPORT_DESCRIPTOR descriptor{};
  descriptor.OriginalFirstThunk = edOriginalFirstThunk->Value();
  descriptor.TimeDateStamp = edTimeDateStamp->Value();
  descriptor.ForwarderChain = edForwarderChain->Value();
  descriptor.Name = edName->Value();
  descriptor.FirstThunk = edFirstThunk->Value();
  document_.InsertDescriptor(SectionIndex(), edIIDoffs->Value(), descriptor);
}

void TfmSecBuilder::InsertWord() { document_.InsertWord(SectionIndex(), edDWoffs->Value(), edDWORD->Value()); }

void TfmSecBuilder::InsertString() {
  const QString text = edASCIIZ->text();
  if (text.isEmpty()) return;  // nothing written, nothing modified
  document_.InsertString(SectionIndex(), edASCIIZoffs->Value(), text);
}
