#include "GuiSupport.h"

#include <QApplication>
#include <QDir>
#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include "model/Workspace.h"
#include "model/PEImage.h"
#include "ui/builder/fuSection.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/editors/fuSign.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"

using namespace tessel;

QMessageBox::StandardButton TScriptedDialogs::Message(QWidget*, const QString& text, const QString& caption,
                                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton) {
  shown.append({text, caption, icon, buttons, defaultButton});
  return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

QString TScriptedDialogs::OpenFileName(QWidget*, const TFileDialogSpec& spec) {
  fileDialogs.append(spec);
  fileDialogKinds.append(QStringLiteral("open"));
  return picks.isEmpty() ? QString() : picks.takeFirst();
}

QString TScriptedDialogs::SaveFileName(QWidget*, const TFileDialogSpec& spec) {
  fileDialogs.append(spec);
  fileDialogKinds.append(QStringLiteral("save"));
  return picks.isEmpty() ? QString() : picks.takeFirst();
}

QStringList TScriptedDialogs::Texts() const {
  QStringList texts;
  for (const auto& m : shown) texts << m.text;
  return texts;
}

TWorkbench::TWorkbench(const QStringList& arguments) : startFolder_(QDir::currentPath()) {
  SetUpApplication();
  Workspace().Release();
  auto dialogs = std::make_unique<TScriptedDialogs>();
  dialogs_ = dialogs.get();
  SetDialogs(std::move(dialogs));
  window_ = std::make_unique<TfmMain>(arguments);
}

TWorkbench::~TWorkbench() {
  window_.reset();
  SetDialogs(std::make_unique<TDialogs>());
  QDir::setCurrent(startFolder_);
}

void TWorkbench::Idle() {
  QEventLoop loop;
  QTimer::singleShot(5, &loop, &QEventLoop::quit);
  loop.exec();  // blocks in the dispatcher, which is when the interface counts as idle
}

void TWorkbench::Trigger(QAction* action) {
  Idle();
  action->trigger();
}

QStringList Captions(const QAbstractItemModel* items) {
  QStringList captions;
  for (int i = 0; i < items->rowCount(); ++i) captions << items->index(i, 0).data().toString();
  return captions;
}

QStringList DumpLines(const TfmDump* dump) {
  QStringList lines;
  for (int i = 0; i < dump->lines->rowCount(); ++i) lines << dump->lines->index(i).data().toString();
  return lines;
}

using WindowItem::Kind;

TfmCOFF* TOpenWindows::fmCOFF() const { return Of<TfmCOFF>(Kind::COFFStructure); }
TfmDOSstub* TOpenWindows::fmDOSstub() const { return Of<TfmDOSstub>(Kind::DOSStub); }
TfmSign* TOpenWindows::fmSign() const { return Of<TfmSign>(Kind::Signature); }
TfmFH* TOpenWindows::fmFH() const { return Of<TfmFH>(Kind::FileHeader); }
TfmOH* TOpenWindows::fmOH() const { return Of<TfmOH>(Kind::OptionalHeader); }
TfmDump* TOpenWindows::DumpWindow(int section) const { return Of<TfmDump>(Kind::Dump, section); }
TfmSecHdr* TOpenWindows::SecHdrWindow(int section) const { return Of<TfmSecHdr>(Kind::SectionHeader, section); }
TfmSecBuilder* TOpenWindows::SecBuilderWindow(int section) const { return Of<TfmSecBuilder>(Kind::Section, section); }

TProjectDocument& Document(TWorkbench& bench) { return *bench.main().findChild<TProjectDocument*>(); }

void SetImageSectionCount(TWorkbench& bench, int count) {
  Document(bench).ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {},
                               static_cast<std::uint16_t>(count));
}

QString Fixture(const QString& name) { return QString::fromStdString(test::FixturesDir()) + '/' + name; }
QString CorpusFile(const QString& name) { return QString::fromStdString(test::CorpusDir()) + '/' + name; }

namespace {

// Qt Test ends the whole program on an exception, so a failed step is recorded
// here, at the caller's line, and reported by the result.
bool Check(bool ok, const QString& failure, const std::source_location& where) {
  if (QTest::currentTestFailed()) return false;
  if (!ok) QTest::qFail(qPrintable(failure), where.file_name(), static_cast<int>(where.line()));
  return ok;
}

bool Readable(const QString& path, const std::source_location& where) {
  const QFileInfo file(path);
  return Check(file.isFile() && file.isReadable(), "cannot read test file " + path, where);
}

bool ProjectIsOpen(TWorkbench& bench, const QString& command, const std::source_location& where) {
  return Check(!Workspace().NoProject() && Workspace().COFFFile(),
               command + " left no project open: " + bench.dialogs().Texts().join(" / "), where);
}

}  // namespace

bool Prepared(const std::function<void()>& step, std::source_location where) {
  if (QTest::currentTestFailed()) return false;
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    return Check(false, QString::fromStdString(e.what()), where);
  }
}

bool CopyFixture(const std::string& name, const std::string& to, std::source_location where) {
  return Prepared([&] { std::filesystem::copy_file(test::FixturePath(name), to); }, where);
}

bool NewProject(TWorkbench& bench, const QString& object, std::source_location where) {
  if (!Readable(object, where)) return false;
  bench.dialogs().picks << object;
  bench.Trigger(bench.main().acFileNew);
  return ProjectIsOpen(bench, "New from " + object, where);
}

bool OpenProject(TWorkbench& bench, const QString& project, std::source_location where) {
  if (!Readable(project, where)) return false;
  QDir::setCurrent(QFileInfo(project).absolutePath());
  bench.main().OpenProject(project);
  return ProjectIsOpen(bench, "Open of " + project, where);
}

bool ShowMainWindow(TWorkbench& bench, std::source_location where) {
  bench.main().show();
  return Check(QTest::qWaitForWindowExposed(&bench.main()), "the main window was never shown", where);
}

QMdiSubWindow* ClickPanelItem(TWorkbench& bench, TNavigationPanel::Group group, int row, std::source_location where) {
  QListView* list = bench.main().dxControl->GroupList(group);
  if (row >= list->model()->rowCount()) {
    Check(false, "no panel item " + QString::number(row), where);
    return nullptr;
  }
  emit list->clicked(list->model()->index(row, 0));
  return bench.main().mdiArea->activeSubWindow();
}

bool SaveAside(TWorkbench& bench, std::source_location where) {
  const QString path = QString::fromStdString(bench.folder() / "aside.llp");
  RunGuarded(&bench.main(), [&] { bench.main().SaveProject(path); });
  return Check(!Workspace().Modified(), "cannot save to " + path + ": " + bench.dialogs().Texts().join(" / "), where);
}
