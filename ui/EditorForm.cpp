/*
 * The client of a header editor: an Apply button, hex fields for form rows, and helpers that map
 * pick lists and check lists to the values of TPickItem tables, where item k of a list stands for
 * table entry k.
 */
#include "EditorForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "controls/CheckPopupEdit.h"
#include "controls/HexEdit.h"
#include "fuMain.h"

TEditorForm::TEditorForm(std::function<void()> apply) : bnApply(new QPushButton(QStringLiteral("Применить"), this)) {
  bnApply->setDefault(true);
  connect(bnApply, &QPushButton::clicked, this, [this, apply = std::move(apply)] {
    // Every check-list popup is closed before apply runs.
    for (auto* checkList : findChildren<TCheckPopupEdit*>()) checkList->HidePopup();
    fmMain->Guarded(apply);
  });
}

THexEdit* TEditorForm::NewHex(int digits, std::uint32_t maxValue, bool readOnly) {
  auto* edit = new THexEdit;
  edit->SetDigits(digits);
  edit->SetBounds(0, maxValue);
  edit->SetReadOnly(readOnly);
  return edit;
}

THexEdit* TEditorForm::AddHex(QFormLayout* form, const QString& label, int digits, std::uint32_t maxValue,
                              bool readOnly) {
  THexEdit* edit = NewHex(digits, maxValue, readOnly);
  form->addRow(label, edit);
  return edit;
}

void TEditorForm::keyPressEvent(QKeyEvent* event) {
  // Return and Enter both press Apply; other keys go on to QWidget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    bnApply->click();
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
  // Starts with no choice, so a value that no item has leaves the list empty; with duplicate
  // values the last matching item is chosen.
  list->setCurrentIndex(-1);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].value == value) list->setCurrentIndex(static_cast<int>(i));
}

std::optional<std::uint32_t> ChosenPickValue(const QComboBox* list, std::span<const TPickItem> items) {
  const int chosen = list->currentIndex();
  // The list's order must match items, as FillPickList fills it.
  if (chosen < 0) return std::nullopt;
  return items[static_cast<std::size_t>(chosen)].value;
}

void CheckFlagItems(TCheckPopupEdit* list, std::span<const TPickItem> flags, std::uint32_t value) {
  // An item is checked when value shares any bit with its flag: flag 0x3 with value 0x1 is
  // checked.
  for (std::size_t k = 0; k < flags.size(); ++k) list->SetChecked(static_cast<int>(k), (value & flags[k].value) != 0);
}
