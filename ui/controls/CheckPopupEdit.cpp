#include "CheckPopupEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

TCheckPopupEdit::TCheckPopupEdit(const QStringList& items, bool typeable, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), popup_(new QWidget(this, Qt::Tool)), list_(new QListWidget) {
  edit_->setReadOnly(!typeable);
  auto* drop = new QToolButton;
  drop->setArrowType(Qt::DownArrow);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_);
  row->addWidget(drop);
  connect(drop, &QToolButton::clicked, this, &TCheckPopupEdit::ShowPopup);

  popup_->setWindowTitle(QStringLiteral("Characteristics"));
  popup_->setMinimumSize(200, 300);
  popup_->resize(420, 600);
  auto* column = new QVBoxLayout(popup_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(list_);
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit ItemClicked(list_->row(item)); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { emit ItemClicked(list_->row(item)); });
}

TCheckPopupEdit::~TCheckPopupEdit() = default;

bool TCheckPopupEdit::IsChecked(int row) const { return list_->item(row)->checkState() == Qt::Checked; }

void TCheckPopupEdit::SetChecked(int row, bool checked) {
  const QSignalBlocker quiet(list_);
  list_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckPopupEdit::ShowPopup() {
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
  popup_->raise();
}
