// The linker's steps on the open project: each lists what it would
// overwrite of the person's own work and asks first, then changes the
// image as one step of the edit history, which Ctrl+Z takes back whole.
#include <QStringList>

#include "ui/controls/Dialogs.h"
#include "ui/controls/LinkOptionsDialog.h"
#include "ui/document/ProjectDocument.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

namespace {

// Whether the person lets a step overwrite lines of their own work; yes when there is none.
bool MayOverwrite(QWidget* owner, TDialogs& dialogs, const std::vector<std::string>& lines) {
  // Returns before any dialog when nothing would be overwritten, so a step on an image with none
  // of the person's own work goes ahead unasked.
  if (lines.empty()) return true;
  QString text = QStringLiteral("Команда перезапишет то, что уже есть в проекте:");
  // Only the first 15 lines are listed and the rest are counted: with 20 lines, 15 bullets appear
  // and then "… и ещё 5".
  constexpr std::size_t kShownLines = 15;
  for (std::size_t k = 0; k < lines.size() && k < kShownLines; ++k) text += QStringLiteral("\n• ") + QString::fromStdString(lines[k]);
  if (lines.size() > kShownLines) text += QStringLiteral("\n… и ещё %1").arg(lines.size() - kShownLines);
  text += QStringLiteral("\n\nПродолжить?");
  // No is the default button, so Enter declines the overwrite and the step is not taken.
  return dialogs.Message(owner, text, dialogs.Title(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) == QMessageBox::Yes;
}

// The folders follow from the executable path that belongs to the project file, so the layout,
// import and expected-value paths all look in the same place.
TLibraryFolders ProjectLibraryFolders(const TWorkspace& workspace) {
  return LibraryFoldersFor(ExecutablePathOf(workspace.ProjectFileName()));
}

TLibraries ProjectLibraries(const TWorkspace& workspace) { return TLibraries(ProjectLibraryFolders(workspace)); }

// Yields an empty string when nothing was dropped, so callers can append it to their message
// unconditionally.
QString DroppedText(const std::vector<std::string>& dropped) {
  if (dropped.empty()) return {};
  QStringList names;
  for (const std::string& name : dropped) names << QString::fromStdString(name);
  return QStringLiteral("\nОтброшены секции: ") + names.join(QStringLiteral(", "));
}

}  // namespace

// Works on a copy and never writes the chosen entry back into linkOptions_, so the choice holds
// for this one step. It asks only when no entry is set and the object offers at least two
// candidates. With zero or one candidate, the options go back with the entry still empty.
std::optional<TLinkOptions> TfmMain::StepOptions() {
  TLinkOptions options = linkOptions_;
  if (!options.entry.empty()) return options;
  const auto candidates = EntryCandidates(*workspace_.COFFFile());
  if (candidates.size() < 2) return options;
  QStringList items;
  for (const std::string& name : candidates) items << QString::fromStdString(name);
  const QString chosen = dialogs_.ChooseItem(
      this, QStringLiteral("Точка входа"),
      QStringLiteral("Объектный файл определяет несколько внешних функций. С какой начинается программа?"), items);
  // An empty choice means the dialog was dismissed; nullopt makes the caller stop before asking
  // about overwrites or changing the image.
  if (chosen.isEmpty()) return std::nullopt;
  options.entry = chosen.toStdString();
  return options;
}

void TfmMain::LinkerOptions() {
  const TCOFF& object = *workspace_.COFFFile();
  // The callback rebuilds the libraries from the project's folders on each call and reports
  // exporters for whatever options the dialog currently holds. The object file is captured by
  // reference.
  const TLinkOffer offer{EntryCandidates(object), [this, &object](const TLinkOptions& options) {
                           TLibraries libraries = ProjectLibraries(workspace_);
                           return ImportExporters(object, libraries, options);
                         }};
  // The dialog edits a copy; linkOptions_ changes only when it returns true, so cancelling keeps
  // the previous options.
  TLinkOptions options = linkOptions_;
  if (dialogs_.EditLinkOptions(this, options, offer)) linkOptions_ = options;
}

void TfmMain::LinkerLayOut() {
  const TCOFF& object = *workspace_.COFFFile();
  const auto options = StepOptions();
  // The entry is settled first, so cancelling that choice skips the overwrite question. The
  // overwrite list is taken from the image before anything changes.
  if (!options || !MayOverwrite(this, dialogs_, LayoutOverwrites(*workspace_.PEImage()))) return;
  std::vector<std::string> dropped;
  // Link records the whole change as one history step under this name. The lambda captures the
  // dropped section names for the message.
  document_->Link(QStringLiteral("размещение секций объекта"), [&](TPE& image) { dropped = LayOutSections(image, object, *options); });
  // SectionCount is read after Link, so it reports the image as the layout left it.
  dialogs_.ShowMessage(this, QStringLiteral("Секции объекта размещены: %1").arg(workspace_.PEImage()->SectionCount()) + DroppedText(dropped),
              QMessageBox::Information);
}

void TfmMain::LinkerImports() {
  const TCOFF& object = *workspace_.COFFFile();
  // Imports use linkOptions_ directly, not StepOptions, so this step never asks for an entry
  // point.
  if (!MayOverwrite(this, dialogs_, ImportOverwrites(*workspace_.PEImage()))) return;
  TLibraries libraries = ProjectLibraries(workspace_);
  std::size_t imported = 0;
  document_->Link(QStringLiteral("составление таблицы импорта"),
                  [&](TPE& image) { imported = ComposeImports(image, object, libraries, linkOptions_); });
  dialogs_.ShowMessage(this, QStringLiteral("Импортируемых функций: %1").arg(imported), QMessageBox::Information);
}

void TfmMain::LinkerRelocations() {
  const TCOFF& object = *workspace_.COFFFile();
  if (!MayOverwrite(this, dialogs_, RelocationOverwrites(*workspace_.PEImage(), object))) return;
  std::size_t changed = 0;
  document_->Link(QStringLiteral("применение поправок"), [&](TPE& image) { changed = ApplyRelocations(image, object); });
  dialogs_.ShowMessage(this, QStringLiteral("Изменено полей поправок: %1").arg(changed), QMessageBox::Information);
}

void TfmMain::LinkerLinkAll() {
  const TCOFF& object = *workspace_.COFFFile();
  const auto options = StepOptions();
  // Only the layout's overwrite list is shown before the whole link, even though imports and
  // relocations are also written.
  if (!options || !MayOverwrite(this, dialogs_, LayoutOverwrites(*workspace_.PEImage()))) return;
  TLibraries libraries = ProjectLibraries(workspace_);
  TLinkReport report;
  document_->Link(QStringLiteral("компоновку объекта"), [&](TPE& image) { report = LinkObject(image, object, libraries, *options); });
  dialogs_.ShowMessage(this,
              QStringLiteral("Объект скомпонован: секций %1, импортируемых функций %2, изменено полей поправок %3")
                      .arg(workspace_.PEImage()->SectionCount())
                      .arg(report.imports)
                      .arg(report.fieldsChanged) +
                  DroppedText(report.dropped),
              QMessageBox::Information);
}

// Returns true whenever the line names a wrong field or an expected import, even if the person
// declines. It returns false only when neither applies.
bool TfmMain::OfferExpectedValue(const QString& line) {
  const TCOFF* object = workspace_.COFFFile();
  // Without an object file the field lookup is skipped and the import check still runs.
  const auto field = object != nullptr ? WrongFieldOfLine(*workspace_.PEImage(), *object, line.toStdString()) : std::nullopt;
  if (field) {
    // The offset within the section adds the placement and patch offsets: 0x200 and 0x1C give
    // 0x21C. The value is shown with two hex digits per byte, so a 4-byte field shows 8.
    const auto offset = static_cast<std::uint32_t>(field->placement.offset + field->patch.offset);
    if (!AskToWriteExpected(HexText(field->value, 2 * field->patch.length) + "h", field->placement.section, offset)) return true;
    // A 32-bit field is a DWORD inserted, a step that keeps four bytes; a 16-bit one keeps the image.
    if (field->patch.length == sizeof(std::uint32_t))
      document_->InsertWord(field->placement.section, offset, field->value);
    else
      document_->Link(QStringLiteral("запись ожидаемого значения"), [&](TPE& image) { WriteExpectedValue(image, *field); });
    return true;
  }
  const auto expected = ExpectedImportBytes(*workspace_.PEImage(), ProjectLibraryFolders(workspace_), line.toStdString());
  if (!expected) return false;
  // Yes is the default here, unlike the overwrite question, since this only writes the expected
  // value.
  if (AskToWriteExpected(expected->value, expected->section, expected->offset))
    document_->Link(QStringLiteral("запись ожидаемого значения"), [&](TPE& image) { WriteExpectedBytes(image, *expected); });
  return true;
}

bool TfmMain::AskToWriteExpected(const std::string& value, int section, std::uint64_t offset) {
  // The offset is cut to 32 bits and always shown as 8 hex digits.
  const QString question = QStringLiteral("Записать ожидаемое значение %1 по смещению %2h секции %3?")
                               .arg(QString::fromStdString(value), HexText(static_cast<std::uint32_t>(offset), 8).c_str(),
                                    document_->QuotedSectionName(section));
  return dialogs_.Message(this, question, QStringLiteral("Записать ожидаемое значение"), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}
