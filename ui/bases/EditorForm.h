// The client area of a header editor: the rows of its header part's size
// and file offset, the editor's own rows (above or in a framed group), and
// "Применить", the default button, which Enter presses too. Apply runs
// guarded (an error it raises goes to the default error box): the editor
// hands its fields, the part's file offset among them, to the document as
// one step. The form knows which fields the user typed into and has not
// applied, so that loading the fields again keeps them.
#pragma once

#include <QHash>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "model/image/PEImage.h"

class TProjectDocument;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TCheckPopupEdit;
class TDialogs;
class THexEdit;

class TEditorForm : public QWidget {
  Q_OBJECT

 public:
  // store hands the editor's fields to the document; an error it raises
  // goes to the default error box of dialogs.
  TEditorForm(const TProjectDocument& document, TDialogs& dialogs, tessel::TPEPart part, std::function<void()> store);

  QPushButton* applyButton;

  // The first two rows: the part's size, read-only, and its file offset.
  THexEdit* AddPartSize(const QString& label, int digits, std::uint32_t maxValue);
  THexEdit* AddPartOffset(const QString& label);
  // The rows above the group.
  QFormLayout* Rows() const { return rows_; }
  // The framed group below the rows, made on first use.
  QGroupBox* Group();
  // Shows the part's size and file offset as the image has them.
  void LoadPart();
  std::uint32_t PartOffset() const;
  // Every field as it shows now counts as loaded: none is typed into.
  void NoteShown();
  // Loads the fields again (load), keeping what the user typed and has not
  // applied; nothing while the form's own Apply runs.
  void ReloadKeepingTyped(const std::function<void()>& load);

  // Rows as the editors were drawn: close together, so that the design font
  // gives the drawn size and a wider font makes the fields taller, not the
  // gaps. For the rows of an editor's own group.
  static QFormLayout* NewRows();
  static constexpr int kRowGap = 2, kMargin = 6, kSpacing = 4;

  // The row "label: field" appended to form, the field a hex value field
  // with MinValue 0.
  static THexEdit* AddHex(QFormLayout* form, const QString& label, int digits, std::uint32_t maxValue,
                          bool readOnly = false);
  // The same with eight digits and any 32-bit value.
  static THexEdit* AddDword(QFormLayout* form, const QString& label, bool readOnly = false);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Apply();

  const TProjectDocument& document_;
  TDialogs& dialogs_;
  tessel::TPEPart part_;
  std::function<void()> store_;
  QVBoxLayout* column_;
  QFormLayout* rows_;
  QGroupBox* group_ = nullptr;
  THexEdit* size_ = nullptr;
  THexEdit* offset_ = nullptr;
  bool applying_ = false;
  QHash<QObject*, QString> shownTexts_;
  QHash<QObject*, int> shownChoices_;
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

// A field of flags whose pop-up list has an item for each of flags; values
// show in digits hexadecimal digits.
TCheckPopupEdit* NewFlagsField(std::span<const TPickItem> flags, int digits);

// A flags field's text read as "$" + text is: a hexadecimal number of at
// most digits significant digits, or "'$text' is not a valid integer value".
std::uint32_t HexTextToInteger(const QString& text, int digits = 8);
