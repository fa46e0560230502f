// A text field with a drop-down button that opens a check list in a
// pop-up captioned "Characteristics". The pop-up behaves like a drop-down:
// it opens on screen next to the field, from the button or from the keys
// Alt+Down and F4 in the field, and closes on a click outside it, on
// Escape, and when the field's window closes.
#pragma once

#include <QWidget>

class QFrame;
class QLineEdit;
class QListWidget;

class TCheckPopupEdit : public QWidget {
  Q_OBJECT

 public:
  TCheckPopupEdit(const QStringList& items, bool typeable, QWidget* parent = nullptr);
  ~TCheckPopupEdit() override;

  QLineEdit* Edit() const { return edit_; }
  QListWidget* List() const { return list_; }
  QWidget* Popup() const;
  bool IsChecked(int row) const;
  // Sets a check mark without raising ItemClicked.
  void SetChecked(int row, bool checked);
  void ShowPopup();
  void HidePopup();

 signals:
  // The user clicked item row of the check list, or changed its check mark.
  void ItemClicked(int row);

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // 600 high and at least 200 wide, with room for every item.
  QSize PopupSize() const;

  QLineEdit* edit_;
  QFrame* popup_;
  QListWidget* list_;
};

// Where a pop-up of size opens for a field at fieldRect (both in screen
// coordinates): below the field, above it when there is no room below, and
// always inside screen.
QRect PopupPlace(const QRect& fieldRect, QSize size, const QRect& screen);
