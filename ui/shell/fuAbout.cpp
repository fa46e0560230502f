#include "fuAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "model/project/VersionInfo.h"
#include "model/project/Workspace.h"

using namespace tessel;

// Only the close button in the title bar.
TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  fmAbout = this;
  setWindowTitle(QStringLiteral("О программе "));
  setFixedSize(447, 231);

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("pictureLabel"));
  image->setPixmap(QIcon(QStringLiteral(":/about.svg")).pixmap(124, 174));
  image->setGeometry(8, 8, 124, 174);

  nameLabel = new QLabel(QStringLiteral("Tessel"), this);
  QFont bold = nameLabel->font();
  bold.setBold(true);
  nameLabel->setFont(bold);
  nameLabel->move(144, 8);
  versionLabel = new QLabel(QStringLiteral("Версия "), this);
  versionLabel->move(144, 40);
  copyrightLabel = new QLabel(QStringLiteral("© 2026 Разработчики Tessel"), this);
  copyrightLabel->move(144, 72);

  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("separatorLine"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setAccessibleName(QStringLiteral("Разделитель"));
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(8, 192, 433, 2);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setGeometry(344, 201, 97, 23);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

TfmAbout::~TfmAbout() = default;

void TfmAbout::showEvent(QShowEvent* event) {
  const QString title = QString::fromUtf8(ApplicationTitle);
  setWindowTitle(windowTitle() + '"' + title + '"');
  nameLabel->setText(title);
  nameLabel->adjustSize();
  versionLabel->setText(QString::fromStdString(VersionText(ProgramVersionRecord())));
  versionLabel->adjustSize();
  copyrightLabel->adjustSize();
  CentreOnOwner();
  QDialog::showEvent(event);
}

// Frame on frame, on the owner's window. Qt's own placement guesses the
// dialog's frame and misses by up to 20 pixels; the dialog's frame is not
// known before it is on screen, and the owner's, from the same window
// manager, stands in for it.
void TfmAbout::CentreOnOwner() {
  if (!parentWidget()) return;
  const QWidget* owner = parentWidget()->window();
  const QRect inner = owner->geometry(), outer = owner->frameGeometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  QRect place(QPoint(), size().grownBy(frame));
  place.moveCenter(outer.center());
  move(place.topLeft());
}
