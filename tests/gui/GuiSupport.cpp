/*
 * Support for the GUI tests: a dialog provider that answers from queues the test fills, a
 * workbench that owns it and the main window, and steps that drive that window as a user would.
 * TScriptedDialogs takes from four sources: answers for message boxes, picks for open and save
 * dialogs alike, choices for item lists, and optional link options. A test therefore queues its
 * answers before the action that shows the dialog. The steps report a failure with QTest::qFail at
 * the caller's source_location and return false or null; once the test has failed, they stop at
 * their first check. Trigger and Idle let queued events, deferred deletions and paints settle
 * between steps.
 */
#include "GuiSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QAction>
#include <QFileInfo>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "HelloImage.h"
#include "support/EventLoopIdle.h"
#include "model/project/Workspace.h"
#include "model/image/PEImage.h"
#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorForm.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/editors/fuSign.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/windows/NavigationTag.h"
#include "ui/windows/WindowRegistry.h"

using namespace tessel;

TScriptedDialogs::TScriptedDialogs() : TDialogs(QString::fromUtf8(ApplicationTitle)) {}

// Each message is recorded, then answered from the front of answers; with that queue empty the
// default button is returned, so a test that scripts nothing accepts every default.
QMessageBox::StandardButton TScriptedDialogs::Message(QWidget*, const QString& text, const QString& caption,
                                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton) {
  shown.append({text, caption, icon, buttons, defaultButton});
  return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

// The options and the kind go into two parallel lists, so entry i of each describes the same
// dialog; once picks runs out, an empty string is returned.
QString TScriptedDialogs::OpenFileName(QWidget*, const TFileDialogOptions& options) {
  fileDialogs.append(options);
  fileDialogKinds.append(QStringLiteral("open"));
  return picks.isEmpty() ? QString() : picks.takeFirst();
}

// Open and save dialogs share one picks queue, so picks are taken in the order the dialogs appear,
// whatever their kind.
QString TScriptedDialogs::SaveFileName(QWidget*, const TFileDialogOptions& options) {
  fileDialogs.append(options);
  fileDialogKinds.append(QStringLiteral("save"));
  return picks.isEmpty() ? QString() : picks.takeFirst();
}

// The title, prompt and items are ignored: the next queued choice is returned even if it is not
// among the items.
QString TScriptedDialogs::ChooseItem(QWidget*, const QString&, const QString&, const QStringList&) {
  return choices.isEmpty() ? QString() : choices.takeFirst();
}

// The offer is recorded on every call; options is left untouched and false returned unless a test
// has set linkOptions.
bool TScriptedDialogs::EditLinkOptions(QWidget*, tessel::TLinkOptions& options, const TLinkOffer& offer) {
  offered = offer;
  if (!linkOptions) return false;
  options = *linkOptions;
  return true;
}

// The messages' texts in the order they were shown; failure messages join them with " / " to
// explain what the program said.
QStringList TScriptedDialogs::Texts() const {
  QStringList texts;
  for (const auto& m : shown) texts << m.text;
  return texts;
}

// The working folder is captured before the window exists, since OpenProject later changes it; the
// window gets a reference to the dialogs, which must outlive it.
TWorkbench::TWorkbench(const QStringList& arguments, std::unique_ptr<TScriptedDialogs> dialogs)
    : dialogs_(std::move(dialogs)), startFolder_(QDir::currentPath()) {
  SetUpApplication();
  window_ = std::make_unique<TfmMain>(workspace_, *dialogs_, arguments);
}

TWorkbench::~TWorkbench() {
  // The window is destroyed first, while the dialogs and workspace it refers to still exist; then
  // the folder that OpenProject changed is restored.
  window_.reset();
  QDir::setCurrent(startFolder_);
}

void TWorkbench::Idle() {
  QCoreApplication::sendPostedEvents();
  // A second pass is made for QEvent::DeferredDelete, so objects handed to deleteLater are gone
  // before the next step looks for windows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  test::RunUntilIdle();
  // Paints wait for a timer of the window system's; what is pending is drawn now.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->repaint();
}

void TWorkbench::Trigger(QAction* action) {
  // Pending events settle before the action runs, so it acts on the window state that earlier
  // steps left.
  Idle();
  action->trigger();
}

// The display text of column 0 of every row, top to bottom.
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

QPoint DumpCharacterPoint(const TfmDump* dump, int line, int column) {
  const QString text = dump->lines->index(line).data().toString();
  const QFontMetrics metrics = dump->dumpLines->fontMetrics();
  const int x = TLinesView::kTextMargin + metrics.horizontalAdvance(text.left(column)) +
                metrics.horizontalAdvance(text.at(column)) / 2;
  return {x, (line - dump->dumpLines->FirstVisibleRow()) * 14 + 7};
}

using WindowItem::Kind;

// Each lookup asks Of for the window of its kind; the dump, section header and builder windows are
// also picked by section index.
TfmCOFF* TOpenWindows::fmCOFF() const { return Of<TfmCOFF>(Kind::COFFStructure); }
TfmDOSstub* TOpenWindows::fmDOSstub() const { return Of<TfmDOSstub>(Kind::DOSStub); }
TfmSign* TOpenWindows::fmSign() const { return Of<TfmSign>(Kind::Signature); }
TfmFH* TOpenWindows::fmFH() const { return Of<TfmFH>(Kind::FileHeader); }
TfmOH* TOpenWindows::fmOH() const { return Of<TfmOH>(Kind::OptionalHeader); }
TfmDump* TOpenWindows::DumpWindow(int section) const { return Of<TfmDump>(Kind::Dump, section); }
TfmSecHdr* TOpenWindows::SecHdrWindow(int section) const { return Of<TfmSecHdr>(Kind::SectionHeader, section); }
TfmSecBuilder* TOpenWindows::SecBuilderWindow(int section) const { return Of<TfmSecBuilder>(Kind::Section, section); }

// The first TProjectDocument child of the main window.
TProjectDocument& Document(TWorkbench& bench) { return *bench.main().findChild<TProjectDocument*>(); }

QString Fixture(const QString& name) { return QString::fromStdString(test::FixturesDir()) + '/' + name; }
QString CorpusFile(const QString& name) { return QString::fromStdString(test::CorpusDir()) + '/' + name; }

namespace {

// Qt Test ends the whole program on an exception, so a failed step is recorded
// here, at the caller's line, and reported by the result.
bool Check(bool ok, const QString& failure, const std::source_location& where) {
  // After an earlier failure no second report is made and false is returned, so a chain of steps
  // stops at its first failure.
  if (QTest::currentTestFailed()) return false;
  if (!ok) QTest::qFail(qPrintable(failure), where.file_name(), static_cast<int>(where.line()));
  return ok;
}

bool Readable(const QString& path, const std::source_location& where) {
  const QFileInfo file(path);
  // The path must be an existing, readable regular file.
  return Check(file.isFile() && file.isReadable(), "cannot read test file " + path, where);
}

bool ProjectIsOpen(TWorkbench& bench, const QString& command, const std::source_location& where) {
  // A project counts as open only with a COFF file loaded; the failure text carries every message
  // the dialogs showed, which usually says why.
  return Check(!bench.workspace().NoProject() && bench.workspace().COFFFile(),
               command + " left no project open: " + bench.dialogs().Texts().join(" / "), where);
}

}  // namespace

// Runs a step that may throw, such as file copying or composing an image, turning an exception
// into a recorded failure; nothing runs once the test has failed.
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
  // std::filesystem::copy_file with default options throws when the target already exists, and
  // Prepared reports that.
  return Prepared([&] { std::filesystem::copy_file(test::FixturePath(name), to); }, where);
}

bool NewProject(TWorkbench& bench, const QString& object, std::source_location where) {
  if (!Readable(object, where)) return false;
  // The object path is queued as the answer to the open dialog that newAction shows, so it must be
  // queued before the trigger.
  bench.dialogs().picks << object;
  bench.Trigger(bench.main().newAction);
  return ProjectIsOpen(bench, "New from " + object, where);
}

bool OpenProject(TWorkbench& bench, const QString& project, std::source_location where) {
  if (!Readable(project, where)) return false;
  // The working folder moves to the project's folder; the workbench's destructor puts it back.
  QDir::setCurrent(QFileInfo(project).absolutePath());
  bench.main().OpenProject(project);
  return ProjectIsOpen(bench, "Open of " + project, where);
}

bool OpenHelloProject(TWorkbench& bench, std::source_location where) {
  std::string project;
  // The image is composed from hello.obj and saved as a project under the workbench's folder; &&
  // lets the open run only after that step succeeded.
  return Prepared(
             [&] {
               TPE image;
               examples::ComposeHelloImage(TCOFF(test::FixturePath("hello.obj")), image);
               project = test::SaveProjectBeside(bench.folder() / "hello", "hello.obj", image, "hello.llp");
             },
             where) &&
         OpenProject(bench, Q(project), where);
}

bool ShowMainWindow(TWorkbench& bench, std::source_location where) {
  bench.main().show();
  return Check(QTest::qWaitForWindowExposed(&bench.main()), "the main window was never shown", where);
}

bool ShowMainWindowAt(TWorkbench& bench, QSize size, std::source_location where) {
  if (!ShowMainWindow(bench, where)) return false;
  // showNormal leaves any maximized state, which would otherwise keep the requested size from
  // taking effect; the size is then polled until it matches or QTest::qWaitFor gives up.
  bench.main().showNormal();
  bench.main().resize(size);
  const bool sized = QTest::qWaitFor([&] { return bench.main().size() == size; });
  bench.Idle();
  return Check(sized, "the main window keeps another size than the one asked for", where);
}

QMdiSubWindow* ClickPanelItem(TWorkbench& bench, TNavigationPanel::Group group, int row, std::source_location where) {
  TNavigationPanel* panel = bench.main().navigationPanel;
  QListView* list = panel->GroupList(group);
  const QString item = "panel item " + QString::number(row) + " of group " + QString::number(group);
  // The row must exist in the group's model before anything is clicked.
  if (!Check(row < list->model()->rowCount(), "no " + item, where)) return nullptr;
  if (!bench.main().isVisible() && !ShowMainWindow(bench, where)) return nullptr;
  // The group's own button opens it, as the user's click does.
  const QList<QAbstractButton*> groupButtons =
      panel->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
  if (!Check(group < groupButtons.size(), "no button for group " + QString::number(group), where)) return nullptr;
  QTest::mouseClick(groupButtons[group], Qt::LeftButton);
  bench.Idle();
  const QModelIndex index = list->model()->index(row, 0);
  list->scrollTo(index);
  const QRect place = list->visualRect(index);
  // The item is scrolled into view and its centre must lie inside the viewport, or the click would
  // land elsewhere.
  if (!Check(list->isVisible() && list->viewport()->rect().contains(place.center()), item + " is not on screen", where))
    return nullptr;
  // The item's tag names which window the click must bring to the front.
  const WindowItem::Target target = NavigationTag::Decode(index.data(TPanelGroupModel::TagRole).toInt());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  auto* front = qobject_cast<TChildWindow*>(bench.main().mdiArea->activeSubWindow());
  // The front window must be a child window of exactly that item and visible; it is returned, or
  // null after a recorded failure.
  const bool opened = front && front->Item() == target && front->isVisible();
  return Check(opened, "clicking " + item + " brought no window of it to the front", where) ? front : nullptr;
}

bool SaveAside(TWorkbench& bench, std::source_location where) {
  // The project is saved as aside.llp in the workbench's folder; success is judged by the
  // workspace no longer being modified.
  const QString path = QString::fromStdString(bench.folder() / "aside.llp");
  bench.dialogs().RunGuarded(&bench.main(), [&] { bench.main().SaveProject(path); });
  return Check(!bench.workspace().Modified(),
               "cannot save to " + path + ": " + bench.dialogs().Texts().join(" / "), where);
}

void SetImageSectionCount(TWorkbench& bench, int count, std::source_location where) {
  // Whether the file header editor was open before decides whether it is closed again at the end,
  // so a test finds the windows as it left them.
  const bool wasOpen = bench.windows().fmFH() != nullptr;
  QMdiSubWindow* window = ClickPanelItem(bench, TNavigationPanel::grHeaders, 2, where);
  TfmFH* editor = bench.windows().fmFH();
  if (!Check(window && window == editor, "the file header editor did not open", where)) return;
  THexEdit* field = editor->sectionCountEdit;
  field->setFocus();
  // The old value is selected so that the typed digits replace it.
  field->lineEdit()->selectAll();
  // The count is typed in hex: 2 becomes "2", 16 becomes "10".
  QTest::keyClicks(field, QString::number(count, 16));
  QTest::mouseClick(editor->form->applyButton, Qt::LeftButton);
  const int panelRows = bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)->rowCount();
  const int sections = bench.workspace().PEImage()->SectionCount();
  // Both the image's section count and the sections group's rows in the panel must equal the count
  // after Apply.
  if (!Check(sections == count && panelRows == count,
             "Apply left " + QString::number(sections) + " sections and " +
                 QString::number(panelRows) + " panel items, not " + QString::number(count),
             where))
    return;
  if (!wasOpen) editor->close();
}
