/*
 * The client of a header editor: a column of form rows, an optional group box, and a right-aligned
 * Apply button that Enter also presses. It snapshots every line edit and combo box as shown, so
 * that a reload from the document can keep what the user has typed since. Apply runs store_
 * through the dialogs' guard and, if store_ returns, makes the stored values the new snapshot. The
 * part size and offset fields must be added before LoadPart or PartOffset is called.
 */
#include "EditorForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/HexEdit.h"
#include "ui/document/ProjectDocument.h"
#include "model/files/Error.h"
#include "model/text/HexText.h"

using namespace tessel;

// applyButton is made without a parent; adding it to column_ gives it one.
TEditorForm::TEditorForm(const TProjectDocument& document, TDialogs& dialogs, TPEPart part,
                         std::function<void()> store)
    : applyButton(new QPushButton(QStringLiteral("Применить"))),
      document_(document),
      dialogs_(dialogs),
      part_(part),
      store_(std::move(store)),
      column_(new QVBoxLayout(this)),
      rows_(NewRows()) {
  column_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column_->setSpacing(kSpacing);
  column_->addLayout(rows_);
  column_->addWidget(applyButton, 0, Qt::AlignRight);
  applyButton->setDefault(true);
  connect(applyButton, &QPushButton::clicked, this, &TEditorForm::Apply);
}

THexEdit* TEditorForm::AddPartSize(const QString& label, int digits, std::uint32_t maxValue) {
  return size_ = AddHex(rows_, label, digits, maxValue, true);
}

THexEdit* TEditorForm::AddPartOffset(const QString& label) { return offset_ = AddDword(rows_, label); }

QGroupBox* TEditorForm::Group() {
  // The group box is made on first use and put at position 1, between the rows and the Apply
  // button.
  if (!group_) column_->insertWidget(1, group_ = new QGroupBox);
  return group_;
}

// Dereferences size_ and offset_, so AddPartSize and AddPartOffset must have run first.
void TEditorForm::LoadPart() {
  const TPE& image = document_.Image();
  size_->SetValue(image.GetPartSize(part_));
  offset_->SetValue(image.GetPartOffset(part_));
}

std::uint32_t TEditorForm::PartOffset() const { return offset_->Value(); }

void TEditorForm::NoteShown() {
  shownTexts_.clear();
  shownChoices_.clear();
  for (QLineEdit* field : findChildren<QLineEdit*>()) shownTexts_.insert(field, field->text());
  for (QComboBox* list : findChildren<QComboBox*>()) shownChoices_.insert(list, list->currentIndex());
}

// Example: a field shown as 10 and edited to 20 keeps 20 even though load writes 30; the snapshot
// then holds 30, so the field still counts as typed until Apply. A widget missing from the
// snapshot is compared with an empty text or with index 0.
void TEditorForm::ReloadKeepingTyped(const std::function<void()>& load) {
  // applying_ is true only while Apply runs store_, so a reload that store_ sets off changes no
  // field.
  if (applying_) return;  // Apply leaves the fields as they are
  QHash<QLineEdit*, QString> typedTexts;
  QHash<QComboBox*, int> typedChoices;
  for (QLineEdit* field : findChildren<QLineEdit*>())
    if (field->text() != shownTexts_.value(field)) typedTexts.insert(field, field->text());
  for (QComboBox* list : findChildren<QComboBox*>())
    if (list->currentIndex() != shownChoices_.value(list)) typedChoices.insert(list, list->currentIndex());
  load();
  // The new snapshot is taken before the typed values go back, so they still differ from it.
  NoteShown();
  for (auto typed = typedTexts.cbegin(); typed != typedTexts.cend(); ++typed) typed.key()->setText(typed.value());
  for (auto typed = typedChoices.cbegin(); typed != typedChoices.cend(); ++typed)
    typed.key()->setCurrentIndex(typed.value());
}

void TEditorForm::Apply() {
  for (auto* checkList : findChildren<TCheckPopupEdit*>()) checkList->HidePopup();
  bool applied = false;
  applying_ = true;
  // applied becomes true only once store_ has returned inside the guarded call.
  dialogs_.RunGuarded(window(), [this, &applied] {
    store_();
    applied = true;
  });
  applying_ = false;
  // On success the stored values become the baseline; after a failure the old snapshot stays, so
  // the edits keep counting as typed.
  if (applied) NoteShown();
}

QFormLayout* TEditorForm::NewRows() {
  auto* rows = new QFormLayout;
  rows->setVerticalSpacing(kRowGap);
  rows->setHorizontalSpacing(kSpacing);
  return rows;
}

THexEdit* TEditorForm::AddHex(QFormLayout* form, const QString& label, int digits, std::uint32_t maxValue,
                              bool readOnly) {
  auto* edit = new THexEdit;
  edit->SetDigits(digits);
  edit->SetBounds(0, maxValue);
  edit->SetReadOnly(readOnly);
  form->addRow(label, edit);
  return edit;
}

THexEdit* TEditorForm::AddDword(QFormLayout* form, const QString& label, bool readOnly) {
  // Eight digits up to 0xFFFFFFFF, the full 32-bit range.
  return AddHex(form, label, 8, kNoUpperBound, readOnly);
}

void TEditorForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    applyButton->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

QStringList PickTexts(std::span<const TPickItem> items) {
  QStringList texts;
  for (const auto& item : items) texts << QString::fromUtf8(item.text);
  return texts;
}

void FillPickList(QComboBox* list, std::span<const TPickItem> items) { list->addItems(PickTexts(items)); }

void ChoosePickItem(QComboBox* list, std::span<const TPickItem> items, std::uint32_t value) {
  // Nothing is chosen when no item has value; with duplicate values the last matching item is
  // chosen.
  list->setCurrentIndex(-1);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].value == value) list->setCurrentIndex(static_cast<int>(i));
}

std::optional<std::uint32_t> ChosenPickValue(const QComboBox* list, std::span<const TPickItem> items) {
  const int chosen = list->currentIndex();
  if (chosen < 0) return std::nullopt;
  return items[static_cast<std::size_t>(chosen)].value;
}

TCheckPopupEdit* NewFlagsField(std::span<const TPickItem> flags, int digits) {
  std::vector<std::uint32_t> values;
  for (const TPickItem& flag : flags) values.push_back(flag.value);
  // Texts and values are built in the same order, so check item k stands for flags[k].
  return new TCheckPopupEdit(PickTexts(flags), std::move(values), digits);
}

std::uint32_t HexTextToInteger(const QString& text, int digits) {
  const auto number = ParseHex(text.toStdString());
  // Throws when text is not hex or needs more digits than the field allows: with digits 4, a
  // number of 5 significant digits throws.
  if (!number || number->significantDigits > digits)
    throw TesselError(("'$" + text + "' is not a valid integer value").toStdString());
  return number->value;
}
