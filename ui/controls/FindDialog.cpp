/*
 * Builds the find dialog's fields and shows the results it is handed; the owner reads Pattern()
 * and searches when one of the three request signals fires. Pattern() parses the field as hex with
 * wildcards or as text in the chosen encoding, and on a parse failure it shows the failure's
 * message instead of returning a pattern. ShowHits() replaces the whole list through THitsModel,
 * reveals the list on the first find-all, and states how many places were found and how many are
 * listed. Activating a row emits HitChosen with that row's hit.
 */
#include "FindDialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "HexQString.h"
#include "model/files/Error.h"

using namespace tessel;

namespace {

// The dialog's least width, and the least height it grows to when the list first appears.
constexpr int kHeightWithHits = 400, kWidth = 480;  // the four columns of the list side by side

// Addresses past 32 bits (a forged image base) show all their digits.
QString AddressText(std::uint64_t value) {
  // A value of 0x140001000 shows as "1" before "40001000"; a value within 32 bits keeps its 8
  // digits alone.
  const QString low = HexQString(static_cast<std::uint32_t>(value), 8);
  return value >> 32 ? HexQString(static_cast<std::uint32_t>(value >> 32), 1) + low : low;
}

}  // namespace

// The lines of a find-all, each made when it is asked for.
class THitsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void Reset(std::vector<TFindDialog::THitLine> lines) {
    // The whole list is swapped at once, so views drop their rows and read them again.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }
  const TFindDialog::THitLine& Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const TFindDialog::THitLine& line = Line(index.row());
    switch (index.column()) {
      case 0: {
        // Counted from 1, as the windows' titles and the go-to messages count them.
        const QString number = QString::number(line.hit.section + 1);
        // An unnamed section shows its number alone; otherwise the number is followed by the name
        // in guillemets.
        return line.sectionName.isEmpty() ? number : QStringLiteral("%1 «%2»").arg(number, line.sectionName);
      }
      case 1: return AddressText(line.hit.offset);
      // RVA and VA stay blank for a hit in a place that has no addresses.
      case 2: return line.rva ? AddressText(*line.rva) : QString();
      default: return line.va ? AddressText(*line.va) : QString();
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Only the horizontal captions; rows show no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString captions[] = {QStringLiteral("Секция"), QStringLiteral("Смещение"), QStringLiteral("RVA"),
                                       QStringLiteral("VA")};
    return captions[section];
  }

 private:
  std::vector<TFindDialog::THitLine> lines_;
};

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Найти"));
  setMinimumWidth(kWidth);
  patternEdit = new QLineEdit;
  patternEdit->setPlaceholderText(QStringLiteral("4D 5A ?? 00"));
  hexChoice = new QRadioButton(QStringLiteral("Шестнадцатеричные байты (?? — любой байт)"));
  cp1251Choice = new QRadioButton(QStringLiteral("Текст в кодировке Windows-1251"));
  utf16Choice = new QRadioButton(QStringLiteral("Текст в кодировке UTF-16LE"));
  hexChoice->setChecked(true);
  ignoreCaseCheck = new QCheckBox(QStringLiteral("Без учёта регистра букв"));
  // Switching the kind enables or disables the case check.
  for (QRadioButton* kind : {hexChoice, cp1251Choice, utf16Choice}) connect(kind, &QRadioButton::toggled, this, &TFindDialog::KindChosen);
  nextButton = new QPushButton(QStringLiteral("Найти далее"));
  nextButton->setDefault(true);
  previousButton = new QPushButton(QStringLiteral("Найти назад"));
  allButton = new QPushButton(QStringLiteral("Найти все"));
  connect(nextButton, &QPushButton::clicked, this, &TFindDialog::NextRequested);
  connect(previousButton, &QPushButton::clicked, this, &TFindDialog::PreviousRequested);
  connect(allButton, &QPushButton::clicked, this, &TFindDialog::AllRequested);
  messageLabel = new QLabel;
  messageLabel->setWordWrap(true);
  hits_ = new THitsModel(this);
  hitsView = new QTreeView;
  hitsView->setModel(hits_);
  hitsView->setRootIsDecorated(false);
  hitsView->setUniformRowHeights(true);  // a long list scrolls without measuring every line
  hitsView->header()->setStretchLastSection(true);
  // Hidden until the first find-all, so a dialog used only for next and previous stays short.
  hitsView->setVisible(false);
  connect(hitsView, &QTreeView::activated, this,
          [this](const QModelIndex& index) { emit HitChosen(hits_->Line(index.row()).hit); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Образец"), patternEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(nextButton);
  buttons->addWidget(previousButton);
  buttons->addWidget(allButton);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  for (QWidget* option : std::initializer_list<QWidget*>{hexChoice, cp1251Choice, utf16Choice, ignoreCaseCheck})
    column->addWidget(option);
  column->addLayout(buttons);
  column->addWidget(messageLabel);
  column->addWidget(hitsView, 1);
  // Sets the case check for the hex choice ticked above.
  KindChosen();
}

TFindDialog::~TFindDialog() = default;

// Case means something only for a text.
void TFindDialog::KindChosen() { ignoreCaseCheck->setEnabled(!hexChoice->isChecked()); }

std::optional<TBytePattern> TFindDialog::Pattern() {
  const std::string text = patternEdit->text().toStdString();
  try {
    // Each factory throws TesselError for text that is no pattern; the error's text becomes the
    // message and the result is empty.
    if (hexChoice->isChecked()) return TBytePattern::FromHex(text);
    return TBytePattern::FromText(text, cp1251Choice->isChecked() ? TTextEncoding::Cp1251 : TTextEncoding::Utf16LE,
                                  ignoreCaseCheck->isChecked());
  } catch (const TesselError& e) {
    ShowMessage(QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

void TFindDialog::ShowMessage(const QString& text) { messageLabel->setText(text); }

void TFindDialog::ShowHits(std::vector<THitLine> lines, std::uint64_t found) {
  const std::size_t listed = lines.size();
  hits_->Reset(std::move(lines));
  // Only the first reveal grows the window; later lists keep whatever size it has.
  if (hitsView->isHidden()) {
    hitsView->setVisible(true);
    resize(width(), std::max(height(), kHeightWithHits));  // room for a screenful of lines
  }
  // With 150000 found and 100000 listed, the message names both counts; when everything is listed,
  // it names only the count found.
  if (found == 0)
    ShowMessage(QStringLiteral("Не найдено"));
  else if (listed < found)
    ShowMessage(QStringLiteral("Найдено %1, показаны первые %2").arg(found).arg(listed));
  else
    ShowMessage(QStringLiteral("Найдено %1").arg(found));
}
