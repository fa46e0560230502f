// The client area of a header editor: its fields and "Применить", the
// default button, which Enter presses too. Apply runs guarded: an error
// it raises goes to the default error box.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QComboBox;
class TCheckPopupEdit;
class QFormLayout;
class QPushButton;
class THexEdit;

class TEditorForm : public QWidget {
  Q_OBJECT

 public:
  explicit TEditorForm(std::function<void()> apply);

  QPushButton* bnApply;

  // A hex value field with MinValue 0.
  static THexEdit* NewHex(int digits, std::uint32_t maxValue, bool readOnly = false);
  // The row "label: field" appended to form.
  static THexEdit* AddHex(QFormLayout* form, const QString& label, int digits, std::uint32_t maxValue,
                          bool readOnly = false);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// MaxValue -1 of the window descriptions: the upper bound FFFFFFFF.
inline constexpr std::uint32_t kNoUpperBound = 0xFFFFFFFFu;

// An item of a pick list of fixed items and the value it stands for.
struct TPickItem {
  const char* text;
  std::uint32_t value;
};

QStringList PickTexts(std::span<const TPickItem> items);
void FillPickList(QComboBox* list, std::span<const TPickItem> items);
// Chooses the item of value, or none when no item has it.
void ChoosePickItem(QComboBox* list, std::span<const TPickItem> items, std::uint32_t value);
// The value of the chosen item; none while no item is chosen.
std::optional<std::uint32_t> ChosenPickValue(const QComboBox* list, std::span<const TPickItem> items);

// Checks each flag item of a check list exactly when value has its flag.
void CheckFlagItems(TCheckPopupEdit* list, std::span<const TPickItem> flags, std::uint32_t value);
