// The linker's steps on the open project: each lists what it would
// overwrite of the person's own work and asks first, then changes the
// image as one step of the edit history, which Ctrl+Z takes back whole.
#include <QStringList>

#include "ui/controls/Dialogs.h"
#include "ui/document/ProjectDocument.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

namespace {

// Whether the person lets a step overwrite lines of their own work; yes when there is none.
bool MayOverwrite(QWidget* owner, TDialogs& dialogs, const std::vector<std::string>& lines) {
  if (lines.empty()) return true;
  QString text = QStringLiteral("Команда перезапишет то, что уже есть в проекте:");
  constexpr std::size_t kShownLines = 15;
  for (std::size_t k = 0; k < lines.size() && k < kShownLines; ++k) text += QStringLiteral("\n• ") + QString::fromStdString(lines[k]);
  if (lines.size() > kShownLines) text += QStringLiteral("\n… и ещё %1").arg(lines.size() - kShownLines);
  text += QStringLiteral("\n\nПродолжить?");
  return dialogs.Message(owner, text, dialogs.Title(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) == QMessageBox::Yes;
}

// The entry symbol, asked for when the object defines more than one external function; none when cancelled.
std::optional<TLinkOptions> AskLinkOptions(QWidget* owner, TDialogs& dialogs, const TCOFFView& object) {
  TLinkOptions options;
  const auto candidates = EntryCandidates(object);
  if (candidates.size() < 2) return options;
  QStringList items;
  for (const std::string& name : candidates) items << QString::fromStdString(name);
  const QString chosen = dialogs.ChooseItem(
      owner, QStringLiteral("Точка входа"),
      QStringLiteral("Объектный файл определяет несколько внешних функций. С какой начинается программа?"), items);
  if (chosen.isEmpty()) return std::nullopt;
  options.entry = chosen.toStdString();
  return options;
}

TLibraries ProjectLibraries(const TWorkspace& workspace) {
  return TLibraries(LibraryFoldersFor(ExecutablePathOf(workspace.ProjectFileName())));
}

QString DroppedText(const std::vector<std::string>& dropped) {
  if (dropped.empty()) return {};
  QStringList names;
  for (const std::string& name : dropped) names << QString::fromStdString(name);
  return QStringLiteral("\nОтброшены секции: ") + names.join(QStringLiteral(", "));
}

}  // namespace

void TfmMain::LinkerLayOut() {
  const TCOFF& object = *workspace_.COFFFile();
  const auto options = AskLinkOptions(this, dialogs_, object);
  if (!options || !MayOverwrite(this, dialogs_, LayoutOverwrites(*workspace_.PEImage()))) return;
  std::vector<std::string> dropped;
  document_->Link(QStringLiteral("размещение секций объекта"), [&](TPE& image) { dropped = LayOutSections(image, object, *options); });
  dialogs_.ShowMessage(this, QStringLiteral("Секции объекта размещены: %1").arg(workspace_.PEImage()->SectionCount()) + DroppedText(dropped),
              QMessageBox::Information);
}

void TfmMain::LinkerImports() {
  const TCOFF& object = *workspace_.COFFFile();
  if (!MayOverwrite(this, dialogs_, ImportOverwrites(*workspace_.PEImage()))) return;
  TLibraries libraries = ProjectLibraries(workspace_);
  std::size_t imported = 0;
  document_->Link(QStringLiteral("составление таблицы импорта"), [&](TPE& image) { imported = ComposeImports(image, object, libraries, {}); });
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
  const auto options = AskLinkOptions(this, dialogs_, object);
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

bool TfmMain::OfferExpectedValue(const QString& line) {
  const TCOFF* object = workspace_.COFFFile();
  if (object == nullptr) return false;
  const auto field = WrongFieldOfLine(*workspace_.PEImage(), *object, line.toStdString());
  if (!field) return false;
  const QString question = QStringLiteral("Записать ожидаемое значение %1h в поле по смещению %2h %3?")
                               .arg(HexText(field->value, 2 * field->patch.length).c_str(),
                                    HexText(static_cast<std::uint32_t>(field->placement.offset + field->patch.offset), 8).c_str(),
                                    QStringLiteral("секции ") + document_->QuotedSectionName(field->placement.section));
  if (dialogs_.Message(this, question, QStringLiteral("Записать ожидаемое значение"), QMessageBox::Question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
    return true;
  // A 32-bit field is a DWORD inserted, a step that keeps four bytes; a 16-bit one keeps the image.
  const auto offset = static_cast<std::uint32_t>(field->placement.offset + field->patch.offset);
  if (field->patch.length == sizeof(std::uint32_t))
    document_->InsertWord(field->placement.section, offset, field->value);
  else
    document_->Link(QStringLiteral("запись ожидаемого значения"), [&](TPE& image) { WriteExpectedValue(image, *field); });
  return true;
}
