// «Параметры компоновки…»: what tessel-cli link takes as options, for the
// linker menu's commands: the entry symbol, ImageBase, the subsystem and
// the libraries looked in first for imported names.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "model/link/Linker.h"

class QComboBox;
class QLineEdit;
class THexEdit;

class TLinkOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // entries: the object's external functions, where the program may start.
  TLinkOptionsDialog(const tessel::TLinkOptions& options, const std::vector<std::string>& entries,
                     QWidget* parent = nullptr);

  tessel::TLinkOptions Options() const;

  QComboBox* entryBox;
  THexEdit* baseEdit;
  QComboBox* subsystemBox;
  QLineEdit* librariesEdit;
};

// The libraries of a text as --lib names them, one by one: separated by
// commas or blanks, ".dll" added to a name without an extension.
std::vector<std::string> LibraryNames(const QString& text);
