// A text field with a drop-down button that opens a check list in a
// pop-up window captioned "Characteristics".
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

class TCheckPopupEdit : public QWidget {
  Q_OBJECT

 public:
  TCheckPopupEdit(const QStringList& items, bool typeable, QWidget* parent = nullptr);
  ~TCheckPopupEdit() override;

  QLineEdit* Edit() const { return edit_; }
  QListWidget* List() const { return list_; }
  QWidget* Popup() const { return popup_; }
  bool IsChecked(int row) const;
  // Sets a check mark without raising ItemClicked.
  void SetChecked(int row, bool checked);
  void ShowPopup();

 signals:
  // The user clicked item row of the check list, or changed its check mark.
  void ItemClicked(int row);

 private:
  QLineEdit* edit_;
  QWidget* popup_;
  QListWidget* list_;
};
