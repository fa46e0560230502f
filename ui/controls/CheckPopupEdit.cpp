/*
 * A hex field with a drop-down check list, kept in step one way: the field's text is the only
 * state, and each change of it re-marks the items through ShowMarks. Clicks in the list only raise
 * ItemClicked for the owner to act on. The pop-up is a Qt::Popup frame placed by PopupSize and
 * PopupPlace. One event filter watches the field, the button and the list: F4 or Alt+Down opens
 * the pop-up from the field or the button, and Return, Enter or Escape closes it from the list,
 * Escape restoring the text saved when it opened.
 */
#include "CheckPopupEdit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "HexQString.h"

namespace {

constexpr int kPopupMinWidth = 200;

// The keys that open any drop-down.
bool OpensDropDown(const QKeyEvent& key) {
  // Only Alt exactly: Alt+Shift+Down does not open.
  return key.key() == Qt::Key_F4 || (key.key() == Qt::Key_Down && key.modifiers() == Qt::AltModifier);
}

}  // namespace

// flags must have an entry for every item, since ShowMarks indexes flags_ by list row.
TCheckPopupEdit::TCheckPopupEdit(const QStringList& items, std::vector<std::uint32_t> flags, int digits,
                                 QWidget* parent)
    : QWidget(parent),
      flags_(std::move(flags)),
      digits_(digits),
      edit_(new QLineEdit),
      popup_(new QFrame(this, Qt::Popup)),
      list_(new QListWidget) {
  auto* drop = new QToolButton;
  drop->setArrowType(Qt::DownArrow);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_);
  row->addWidget(drop);
  connect(drop, &QToolButton::clicked, this, &TCheckPopupEdit::ShowPopup);
  // One filter serves all three; eventFilter tells the list apart from the others.
  edit_->installEventFilter(this);
  drop->installEventFilter(this);
  list_->installEventFilter(this);

  const QString caption = QStringLiteral("Characteristics");
  popup_->setWindowTitle(caption);
  popup_->setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(popup_);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(1);
  column->addWidget(new QLabel(caption));
  column->addWidget(list_);
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit ItemClicked(list_->row(item)); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { emit ItemClicked(list_->row(item)); });
  connect(edit_, &QLineEdit::textChanged, this, &TCheckPopupEdit::ShowMarks);
  // Setting the text fires textChanged, so the marks match the text from the start.
  SetValue(0);
}

TCheckPopupEdit::~TCheckPopupEdit() = default;

QWidget* TCheckPopupEdit::Popup() const { return popup_; }

// row must lie in [0, count()).
bool TCheckPopupEdit::IsChecked(int row) const { return list_->item(row)->checkState() == Qt::Checked; }

std::optional<std::uint32_t> TCheckPopupEdit::Value() const {
  const auto number = tessel::ParseHex(edit_->text().toStdString());
  // With digits_ 4, text "12345" has five significant digits and yields no value.
  if (!number || number->significantDigits > digits_) return std::nullopt;
  return number->value;
}

void TCheckPopupEdit::SetValue(std::uint32_t value) { edit_->setText(HexQString(value, digits_)); }

void TCheckPopupEdit::ShowMarks() {
  // Without the blocker, each setCheckState would fire itemChanged and so ItemClicked, as if the
  // user had ticked it.
  const QSignalBlocker quiet(list_);
  const std::uint32_t value = Value().value_or(0);
  for (int row = 0; row < list_->count(); ++row)
    list_->item(row)->setCheckState((value & flags_[static_cast<std::size_t>(row)]) != 0 ? Qt::Checked : Qt::Unchecked);
}

QSize TCheckPopupEdit::PopupSize() const {
  // Polishing first makes the frame width and row heights final even before the pop-up was ever
  // shown.
  popup_->ensurePolished();
  const int listFrame = 2 * list_->frameWidth();
  // Every row is taken as tall as row 0: with 10 rows of 20 and a frame of 1, the list needs 202.
  const QSize items(list_->sizeHintForColumn(0) + listFrame,
                    list_->count() * list_->sizeHintForRow(0) + listFrame);
  const QMargins margins = popup_->layout()->contentsMargins() + popup_->contentsMargins();
  // Item 0 is the caption label, added first in the constructor.
  const QSize caption = popup_->layout()->itemAt(0)->sizeHint();
  const QSize needed(std::max(items.width(), caption.width()) + margins.left() + margins.right(),
                     caption.height() + popup_->layout()->spacing() + items.height() + margins.top() + margins.bottom());
  return needed.expandedTo(QSize(kPopupMinWidth, 0));
}

void TCheckPopupEdit::ShowPopup() {
  const QRect screen = this->screen()->availableGeometry();
  const QRect field(mapToGlobal(QPoint(0, 0)), size());
  // The size is capped to the screen first, so PopupPlace can always fit it inside.
  popup_->setGeometry(PopupPlace(field, PopupSize().boundedTo(screen.size()), screen));
  textAtOpening_ = edit_->text();
  popup_->show();
  // The list takes the focus, so its Return and Escape reach PopupKey through the filter.
  list_->setFocus();
}

void TCheckPopupEdit::HidePopup() { popup_->hide(); }

void TCheckPopupEdit::hideEvent(QHideEvent* event) {
  HidePopup();  // the window of the field closes or goes away
  QWidget::hideEvent(event);
}

bool TCheckPopupEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  // Keys other than Return, Enter and Escape fall through to the list for moving and ticking.
  if (watched == list_) return PopupKey(key) || QWidget::eventFilter(watched, event);
  if (OpensDropDown(key)) {
    ShowPopup();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool TCheckPopupEdit::PopupKey(const QKeyEvent& key) {
  const bool keep = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  const bool restore = key.key() == Qt::Key_Escape;
  if (!keep && !restore) return false;
  // The restored text fires textChanged, so the marks go back too.
  if (restore) edit_->setText(textAtOpening_);
  HidePopup();
  edit_->setFocus();
  return true;
}

// Field at y 1000–1019 on a screen ending at 1079 with a height of 150: below would span
// 1020–1169, so the pop-up flips to 850–999 above the field; the clamps after that pull any
// overhang back inside the screen.
QRect PopupPlace(const QRect& fieldRect, QSize size, const QRect& screen) {
  QRect place(fieldRect.bottomLeft() + QPoint(0, 1), size);
  if (place.bottom() > screen.bottom()) place.moveBottom(fieldRect.top() - 1);
  if (place.top() < screen.top()) place.moveTop(screen.top());
  if (place.bottom() > screen.bottom()) place.moveBottom(screen.bottom());
  if (place.right() > screen.right()) place.moveRight(screen.right());
  if (place.left() < screen.left()) place.moveLeft(screen.left());
  return place;
}
