// A text field with a drop-down button that opens a check list in a
// pop-up captioned "Characteristics". The pop-up behaves like a drop-down:
// it opens on screen next to the field, from the button or from the keys
// Alt+Down and F4 in the field, and closes on a click outside it and on
// Return, keeping what was ticked, on Escape, giving the field back the
// text it had when the pop-up opened, and when the field's window closes.
// It is as tall as its items need. The field holds a value in
// hexadecimal and each item stands for a flag: the item's check mark always
// shows whether the field's text, as it is now, has that flag (none while
// the text is no number), however the text came to be.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QFrame;
class QKeyEvent;
class QLineEdit;
class QListWidget;

class TCheckPopupEdit : public QWidget {
  Q_OBJECT

 public:
  // items[k] stands for flags[k]; values show in digits hexadecimal digits.
  TCheckPopupEdit(const QStringList& items, std::vector<std::uint32_t> flags, int digits,
                  QWidget* parent = nullptr);
  ~TCheckPopupEdit() override;

  QLineEdit* Edit() const { return edit_; }
  QListWidget* List() const { return list_; }
  QWidget* Popup() const;
  bool IsChecked(int row) const;
  // The text read as a hexadecimal number of at most digits digits, if it is one.
  std::optional<std::uint32_t> Value() const;
  // Shows value as the text, and so its flags as the check marks.
  void SetValue(std::uint32_t value);
  void ShowPopup();
  void HidePopup();

 signals:
  // The user clicked item row of the check list, or changed its check mark.
  void ItemClicked(int row);

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // At least 200 wide, with room for every item.
  QSize PopupSize() const;
  // Closes the pop-up from its keys: Return keeps, Escape restores the field.
  bool PopupKey(const QKeyEvent& key);
  // Checks each item exactly when the text has its flag, raising no ItemClicked.
  void ShowMarks();

  std::vector<std::uint32_t> flags_;
  int digits_;
  QLineEdit* edit_;
  QFrame* popup_;
  QListWidget* list_;
  QString textAtOpening_;
};

// Where a pop-up of size opens for a field at fieldRect (both in screen
// coordinates): below the field, above it when there is no room below, and
// always inside screen.
QRect PopupPlace(const QRect& fieldRect, QSize size, const QRect& screen);
