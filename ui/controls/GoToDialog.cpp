/*
 * Builds the go-to dialog and passes the typed address to the resolver given at construction. Go()
 * shows the resolver's message whether or not a place was found, and emits PlaceChosen only when
 * there is a place. The Close button only hides the dialog, so the same dialog and its typed text
 * can be shown again.
 */
#include "GoToDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tessel;

TGoToDialog::TGoToDialog(TResolver resolve, QWidget* parent) : QDialog(parent), resolve_(std::move(resolve)) {
  setWindowTitle(QStringLiteral("Перейти"));
  addressEdit = new QLineEdit;
  addressEdit->setObjectName(QStringLiteral("addressEdit"));
  goButton = new QPushButton(QStringLiteral("&Перейти"));
  goButton->setObjectName(QStringLiteral("goButton"));
  messageLabel = new QLabel;
  messageLabel->setObjectName(QStringLiteral("messageLabel"));
  messageLabel->setWordWrap(true);
  // Room for the longer messages on one line: which section, and why none.
  setMinimumWidth(fontMetrics().averageCharWidth() * 80);
  messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Адрес"), addressEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->addButton(goButton, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(messageLabel);
  layout->addWidget(buttons);
  // Enter in the field goes; no button is the dialog's default, so it goes once.
  for (QAbstractButton* button : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  // Enter in the field and a click on the button both run Go.
  connect(addressEdit, &QLineEdit::returnPressed, this, &TGoToDialog::Go);
  connect(goButton, &QPushButton::clicked, this, &TGoToDialog::Go);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

void TGoToDialog::Go() {
  const TAddressJump jump = resolve_(addressEdit->text().toStdString());
  // A message is set on every try, so an old message never stays beside a new address.
  messageLabel->setText(QString::fromStdString(jump.message));
  if (jump.place) emit PlaceChosen(*jump.place);
}
