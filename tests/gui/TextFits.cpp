#include "TextFits.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace {

// A text and the room it has, in pixels.
struct TFit {
  const QWidget* widget;
  QString text;
  QSize needed;
  QSize room;
};

class TFitList {
 public:
  void Add(const TFit& fit) {
    if (fit.text.isEmpty() || (fit.needed.width() <= fit.room.width() && fit.needed.height() <= fit.room.height()))
      return;
    cut_ << QStringLiteral("%1 «%2»: needs %3×%4, has %5×%6")
                .arg(QString::fromLatin1(fit.widget->metaObject()->className()), fit.text)
                .arg(fit.needed.width())
                .arg(fit.needed.height())
                .arg(fit.room.width())
                .arg(fit.room.height());
  }
  QStringList Cut() const { return cut_; }

 private:
  QStringList cut_;
};

// One line of text with its mnemonic marks taken out.
QSize LineSize(const QWidget* widget, const QString& text) {
  return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

void CheckLabel(const QLabel* label, TFitList& fits) {
  if (label->textFormat() == Qt::RichText) return;
  const QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
  const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
  const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 16), flags, label->text());
  fits.Add({label, label->text(), needed.size(), room.size()});
}

void CheckButton(const QAbstractButton* button, TFitList& fits) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  else if (!qobject_cast<const QPushButton*>(button)) {
    fits.Add({button, button->text(), button->sizeHint(), button->size()});
    return;
  }
  QSize room = button->style()->subElementRect(contents, &option, button).size();
  if (!button->icon().isNull()) room.rwidth() -= button->iconSize().width() + 4;
  fits.Add({button, button->text(), LineSize(button, button->text()), room});
}

void CheckGroupBox(const QGroupBox* box, TFitList& fits) {
  if (box->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = box->alignment();
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  // The label is placed at its text's width; it fits when it ends inside the box.
  const QSize needed(label.right() + 1, label.height());
  fits.Add({box, box->title(), needed, box->size()});
}

void CheckTabBar(const QTabBar* bar, TFitList& fits) {
  const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  for (int i = 0; i < bar->count(); ++i) {
    QSize needed = LineSize(bar, bar->tabText(i));
    needed.rwidth() += space;
    if (!bar->tabIcon(i).isNull()) needed.rwidth() += bar->iconSize().width() + 4;
    // A tab scrolled partly out of the bar is cut too.
    fits.Add({bar, bar->tabText(i), needed, bar->tabRect(i).intersected(bar->rect()).size()});
  }
}

void CheckComboBox(const QComboBox* combo, TFitList& fits) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  // The label is drawn one pixel in from each side of the edit field.
  const QSize room =
      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).size() -
      QSize(2, 0);
  for (int i = 0; i < combo->count(); ++i) fits.Add({combo, combo->itemText(i), LineSize(combo, combo->itemText(i)), room});
}

void CheckLineEdit(const QLineEdit* edit, TFitList& fits) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents =
      edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
  constexpr int kSideMargin = 2, kCursorWidth = 1;  // a line edit keeps 2 px each side and room for the cursor
  const QSize room(contents.width() - 2 * kSideMargin, contents.height());
  const QString text = edit->displayText();
  fits.Add({edit, text, QSize(edit->fontMetrics().horizontalAdvance(text) + kCursorWidth, edit->fontMetrics().height()),
            room});
}

void CheckWidget(const QWidget* widget, TFitList& fits) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) CheckLabel(label, fits);
  else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) CheckButton(button, fits);
  else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) CheckGroupBox(box, fits);
  else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) CheckTabBar(bar, fits);
  else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) CheckComboBox(combo, fits);
  else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) CheckLineEdit(edit, fits);
}

}  // namespace

QStringList CutTexts(const QWidget* root) {
  TFitList fits;
  CheckWidget(root, fits);
  for (const QWidget* widget : root->findChildren<QWidget*>())
    if (widget->isVisible() && widget->window() == root->window()) CheckWidget(widget, fits);
  return fits.Cut();
}

QStringList CutItems(const QListWidget* list) {
  TFitList fits;
  for (int i = 0; i < list->count(); ++i) {
    const QSize needed = list->sizeHintForIndex(list->model()->index(i, 0));
    fits.Add({list, list->item(i)->text(), needed, QSize(list->viewport()->width(), needed.height())});
  }
  return fits.Cut();
}
