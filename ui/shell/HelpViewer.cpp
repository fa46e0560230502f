#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ui/controls/Dialogs.h"

namespace {

const char* const kViewer = "xchm";
constexpr int kViewerCloseMilliseconds = 1000;

}  // namespace

QString HelpFilePath() {
  // Beside the program in a build tree; in share/tessel once installed.
  const QDir programFolder(QCoreApplication::applicationDirPath());
  const QString beside = programFolder.filePath(QStringLiteral("Tessel.chm"));
  return QFileInfo::exists(beside) ? beside
                                   : QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/tessel/Tessel.chm")));
}

QString HelpPageOfWindow(WindowItem::Kind kind) {
  using WindowItem::Kind;
  switch (kind) {
    case Kind::COFFStructure: return QStringLiteral("coff.html");
    case Kind::Dump: return QStringLiteral("dump.html");
    case Kind::DOSStub: return QStringLiteral("dosstub.html");
    case Kind::Signature: return QStringLiteral("signature.html");
    case Kind::FileHeader: return QStringLiteral("fileheader.html");
    case Kind::OptionalHeader: return QStringLiteral("optionalheader.html");
    case Kind::SectionHeader: return QStringLiteral("sectionheader.html");
    case Kind::Section: return QStringLiteral("builder.html");
    case Kind::None: break;
  }
  return {};
}

// xchm opens a page of a book when given its own address of the page:
// "file:" the book "#xchm:/" the page, an anchor after the page. It scrolls
// to an anchor before its contents tree narrows the page, which then wraps
// longer and leaves the anchor's text below the fold; at an anchor the
// tree stays closed (its toolbar button opens it).
QStringList HelpViewerArguments(const QString& helpFile, const QString& page) {
  if (page.isEmpty()) return {helpFile};
  const QString address = QStringLiteral("file:") + helpFile + QStringLiteral("#xchm:/") + page;
  if (page.contains('#')) return {QStringLiteral("--notopics"), address};
  return {address};
}

THelpViewer::THelpViewer(QWidget* owner, TDialogs& dialogs, QString helpFile)
    : QObject(owner), owner_(owner), dialogs_(dialogs), helpFile_(std::move(helpFile)) {}

// The viewer belongs to the workbench and closes with it.
THelpViewer::~THelpViewer() { CloseViewer(); }

bool THelpViewer::ViewerOpen() const { return viewer_ && viewer_->state() != QProcess::NotRunning; }

void THelpViewer::CloseViewer() {
  if (ViewerOpen()) {
    viewer_->terminate();
    if (!viewer_->waitForFinished(kViewerCloseMilliseconds)) viewer_->kill();
  }
  delete viewer_;
}

void THelpViewer::Show(const QString& page) {
  if (!QFileInfo::exists(helpFile_)) {
    dialogs_.ShowMessage(owner_, QStringLiteral("Не найден файл справки «%1»").arg(helpFile_), QMessageBox::Critical);
    return;
  }
  if (ViewerOpen() && page == shownPage_) return;
  const QString viewer = QStandardPaths::findExecutable(QString::fromLatin1(kViewer));
  if (viewer.isEmpty()) {  // the desktop's own viewer, at the default topic
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
    return;
  }
  CloseViewer();
  viewer_ = new QProcess(this);
  viewer_->setProcessChannelMode(QProcess::ForwardedChannels);
  viewer_->start(viewer, HelpViewerArguments(helpFile_, page));
  shownPage_ = page;
}
