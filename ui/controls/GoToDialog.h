// The go-to dialog: an address to go to (an offset in the section, an RVA,
// a VA, an offset in the file, or a step from the cursor), and a line
// saying in which section it landed or why in none. Whoever owns it shows
// the forms it reads in the field's placeholder, resolves the address and
// moves the cursor; an address of no byte leaves the cursor where it is.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "model/image/AddressJump.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TGoToDialog : public QDialog {
  Q_OBJECT

 public:
  using TResolver = std::function<tessel::TAddressJump(const std::string& utf8)>;

  explicit TGoToDialog(TResolver resolve, QWidget* parent = nullptr);

  QLineEdit* addressEdit;
  QPushButton* goButton;
  QLabel* messageLabel;

 signals:
  void PlaceChosen(tessel::TBytePlace place);

 private:
  void Go();

  TResolver resolve_;
};
