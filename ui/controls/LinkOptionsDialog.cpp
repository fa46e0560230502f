/*
 * Builds the link-options dialog from given options and a TLinkOffer, and reads its widgets back
 * into TLinkOptions through Options. The exporters table comes from calling the offer's exporters
 * with Options(): once when the dialog is built and again whenever editing of the library text
 * finishes. LibraryNames turns that text into the file names Options passes on.
 */
#include "LinkOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "HexEdit.h"
#include "model/files/Error.h"

using namespace tessel;

namespace {

// The subsystem box's rows: by the entry symbol, then the two a linker's --subsystem names.
const std::optional<std::uint16_t> kSubsystems[] = {std::nullopt, IMAGE_SUBSYSTEM_WINDOWS_CUI, kSubsystemWindowsGui};
// ImageBase is a multiple of 64 KiB, as the loader wants it.
constexpr std::uint32_t kBaseGranularity = 0x10000;

}  // namespace

TLinkOptionsDialog::TLinkOptionsDialog(const TLinkOptions& options, TLinkOffer offer, QWidget* parent)
    : QDialog(parent), offer_(std::move(offer)) {
  setWindowTitle(QStringLiteral("Параметры компоновки"));
  entryBox = new QComboBox;
  entryBox->setObjectName(QStringLiteral("entryBox"));
  entryBox->addItem(QStringLiteral("(единственная внешняя функция; при нескольких — спросить)"), QString());
  for (const std::string& entry : offer_.entries) entryBox->addItem(QString::fromStdString(entry), QString::fromStdString(entry));
  // findData gives -1 for an entry not among those offered, and max turns that into the first row.
  entryBox->setCurrentIndex(std::max(0, entryBox->findData(QString::fromStdString(options.entry))));
  baseEdit = new THexEdit;
  baseEdit->setObjectName(QStringLiteral("baseEdit"));
  baseEdit->SetDigits(8);
  baseEdit->SetBounds(kBaseGranularity, 0x7FFF0000);
  baseEdit->SetValue(options.imageBase);
  subsystemBox = new QComboBox;
  subsystemBox->setObjectName(QStringLiteral("subsystemBox"));
  subsystemBox->addItems({QStringLiteral("по точке входа (WinMain — окна, иначе консоль)"),
                          QStringLiteral("консоль (3, --subsystem console)"),
                          QStringLiteral("окна (2, --subsystem windows)")});
  // Rows match kSubsystems by index; with no match the box keeps its first row, which became
  // current when the items were added.
  for (int row = 0; row < subsystemBox->count(); ++row)
    if (kSubsystems[row] == options.subsystem) subsystemBox->setCurrentIndex(row);
  librariesEdit = new QLineEdit;
  librariesEdit->setObjectName(QStringLiteral("librariesEdit"));
  librariesEdit->setPlaceholderText(QStringLiteral("kernelbase.dll, mylib.dll"));
  QStringList libraries;
  for (const std::string& name : options.libraries) libraries << QString::fromStdString(name);
  librariesEdit->setText(libraries.join(QStringLiteral(", ")));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Точка входа"), entryBox);
  form->addRow(QStringLiteral("&ImageBase"), baseEdit);
  form->addRow(QStringLiteral("&Подсистема"), subsystemBox);
  form->addRow(QStringLiteral("&Библиотеки"), librariesEdit);
  auto* note = new QLabel(
      QStringLiteral("Импортируемое имя ищется сначала в этих библиотеках, затем в kernel32, user32, gdi32, advapi32, "
                     "shell32 и msvcrt: так выбирают, например, kernelbase.dll вместо kernel32.dll."));
  note->setWordWrap(true);
  exportersList = new QTreeWidget;
  exportersList->setObjectName(QStringLiteral("exportersList"));
  exportersList->setHeaderLabels({QStringLiteral("Функция"), QStringLiteral("Библиотека"), QStringLiteral("Также экспортируют")});
  exportersList->setRootIsDecorated(false);
  exportersList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Called only after every field exists, because it goes through Options, which reads them all.
  ListExporters();
  connect(librariesEdit, &QLineEdit::editingFinished, this, &TLinkOptionsDialog::ListExporters);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(exportersList);
  layout->addWidget(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 70);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TLinkOptions TLinkOptionsDialog::Options() const {
  TLinkOptions options;
  options.entry = entryBox->currentData().toString().toStdString();
  // The bounded value is rounded down to a granularity multiple: 0x00412345 becomes 0x00410000.
  options.imageBase = baseEdit->Value() / kBaseGranularity * kBaseGranularity;
  // currentIndex is -1 only for an empty box; max keeps the index inside kSubsystems.
  options.subsystem = kSubsystems[std::max(0, subsystemBox->currentIndex())];
  options.libraries = LibraryNames(librariesEdit->text());
  return options;
}

void TLinkOptionsDialog::ListExporters() {
  exportersList->clear();
  // Without an exporters function the table stays empty.
  if (!offer_.exporters) return;
  try {
    for (const TImportExporters& row : offer_.exporters(Options())) {
      QStringList others;
      // The first library is the one the name is taken from; any others go into the third column.
      for (std::size_t k = 1; k < row.libraries.size(); ++k) others << QString::fromStdString(row.libraries[k]);
      const QString taken = row.libraries.empty() ? QStringLiteral("(не найдена)") : QString::fromStdString(row.libraries.front());
      exportersList->addTopLevelItem(
          new QTreeWidgetItem(QStringList{QString::fromStdString(row.function), taken, others.join(QStringLiteral(", "))}));
    }
  } catch (const TesselError& e) {
    // A lookup that throws shows its message as a single row in place of the table.
    exportersList->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(e.what())}));
  }
}

std::vector<std::string> LibraryNames(const QString& text) {
  std::vector<std::string> names;
  // Splits on any run of commas, semicolons and blanks, dropping empty pieces: "kernelbase,
  // my.lib;foo" gives kernelbase.dll, my.lib and foo.dll.
  for (QString name : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
    if (!name.contains(QLatin1Char('.'))) name += QStringLiteral(".dll");
    names.push_back(name.toStdString());
  }
  return names;
}
