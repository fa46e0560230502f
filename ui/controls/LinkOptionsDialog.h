// «Параметры компоновки…»: what tessel-cli link takes as options, for the
// linker menu's commands: the entry symbol, ImageBase, the subsystem and
// the libraries looked in first for imported names.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "model/link/Linker.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;
class THexEdit;

// What the dialog offers to choose from.
struct TLinkOffer {
  std::vector<std::string> entries;  // the object's external functions, where the program may start
  // The imported names and the libraries that export them under options; may throw a TesselError.
  std::function<std::vector<tessel::TImportExporters>(const tessel::TLinkOptions&)> exporters;
};

class TLinkOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TLinkOptionsDialog(const tessel::TLinkOptions& options, TLinkOffer offer, QWidget* parent = nullptr);

  tessel::TLinkOptions Options() const;

  QComboBox* entryBox;
  THexEdit* baseEdit;
  QComboBox* subsystemBox;
  QLineEdit* librariesEdit;
  // Each imported name, the library it is taken from and the others that
  // export it, as the libraries typed give them.
  QTreeWidget* exportersList;

 private:
  void ListExporters();

  TLinkOffer offer_;
};

// The libraries of a text as --lib names them, one by one: separated by
// commas or blanks, ".dll" added to a name without an extension.
std::vector<std::string> LibraryNames(const QString& text);
