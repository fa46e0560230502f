#include "GuiSupport.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QAction>
#include <QEventLoop>
#include <QTimer>

#include "model/Workspace.h"
#include "support/TestSupport.h"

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
  PEImage.reset();
  COFFFile.reset();
  ProjectFileName.clear();
  NoProject = true;
  Modified = Untitled = false;
  auto dialogs = std::make_unique<TScriptedDialogs>();
  dialogs_ = dialogs.get();
  SetDialogs(std::move(dialogs));
  window_ = std::make_unique<TfmMain>(arguments);
}

TWorkbench::~TWorkbench() {
  window_->mdiArea->closeAllSubWindows();  // the windows leave the registry as they close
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

QString Fixture(const QString& name) { return QString::fromStdString(tessel::test::FixturePath(name.toStdString())); }
