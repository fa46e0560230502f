/*
 * Walks a widget tree and records, for every text it shows, the size the text needs and the size
 * its widget gives it, so tests can list texts that are cut off or use characters the font lacks.
 * ShownTexts hands the root and each visible descendant in the same window, outside any child
 * window, to AddTextsOf, which picks one Add function per widget kind. Most Add functions ask the
 * widget's style for the rectangle the text is drawn in, and they store results in a TTextList,
 * which also notes whether the widget lies whole inside its parents. CutTexts and
 * TextsWithoutGlyphs turn that list into readable lines through TShownText::Fits and Told.
 * CutItems and CutCaptionsBelowPictures check every row of a list view, including rows scrolled
 * away, for the lists that AddItemsInSight lets through.
 */
#include "TextFits.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeList.h"

namespace {

// A height of 65536 px handed to boundingRect so that only the width limits how a label's text is
// laid out.
constexpr int kAnyHeight = 1 << 16;

// Formats a size as width×height, e.g. 120×16.
QString SizeText(QSize size) { return QStringLiteral("%1×%2").arg(size.width()).arg(size.height()); }

QString ClassOf(const QWidget* widget) { return QString::fromLatin1(widget->metaObject()->className()); }

// The texts found so far, each with whether its widget is in sight.
class TTextList {
 public:
  explicit TTextList(const QWidget* root) : root_(root) {}

  void Add(const QWidget* widget, const QString& text, QSize needed, QSize room) {
    // Empty texts are dropped, and whether the widget is in sight is worked out when the text is
    // added, not later.
    if (!text.isEmpty()) texts_.append({widget, text, widget->font(), needed, room, InSight(widget)});
  }
  QList<TShownText> Texts() const { return texts_; }

 private:
  // Whole inside each of its parents up to the root.
  bool InSight(const QWidget* widget) const {
    // Each ancestor up to and including the root must hold the widget's full rectangle. For
    // example, a widget at x=90 that is 20 wide inside a parent 100 wide spans 90..109 and is out
    // of sight. When the widget is the root itself, the loop never runs and the result is true.
    for (const QWidget* parent = widget; parent != root_ && parent->parentWidget() != nullptr;) {
      parent = parent->parentWidget();
      if (!parent->rect().contains(QRect(widget->mapTo(parent, QPoint()), widget->size()))) return false;
    }
    return true;
  }

  const QWidget* root_;
  QList<TShownText> texts_;
};

// One line of text with its mnemonic marks taken out.
QSize LineSize(const QWidget* widget, const QString& text) {
  // Mnemonic marks are taken out but not drawn, so "&Open" is measured as "Open".
  return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

void AddLabel(const QLabel* label, TTextList& texts) {
  const QString text = label->text();
  // Rich text is skipped because fontMetrics would measure its markup as if it were visible text.
  if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) return;
  const int margin = label->margin();
  const QRect room = label->contentsRect().marginsRemoved(QMargins(margin, margin, margin, margin));
  const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
  // With word wrap the width is held to the room and only the height grows; without it, the width
  // is that of the longest line.
  const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), kAnyHeight), flags, text);
  texts.Add(label, text, needed.size(), room.size());
}

// QCommonStyle draws a tool box tab's label 4 pixels after and 8 before the
// edges of the tab's contents, and elides what does not fit between.
void AddToolBoxTab(const QAbstractButton* tab, TTextList& texts) {
  // 12 px in all are taken off the contents' width.
  constexpr int kLabelPadding = 4 + 8;
  QStyleOptionToolBox option;
  option.initFrom(tab);
  option.text = tab->text();
  const QRect contents = tab->style()->subElementRect(QStyle::SE_ToolBoxTabContents, &option, tab);
  texts.Add(tab, tab->text(), LineSize(tab, tab->text()), QSize(contents.width() - kLabelPadding, contents.height()));
}

void AddButton(const QAbstractButton* button, TTextList& texts) {
  // The tool box's tab button is found by its class name.
  if (button->inherits("QToolBoxButton")) return AddToolBoxTab(button, texts);
  // A tool button that shows its picture has its text only as a tooltip.
  if (const auto* tool = qobject_cast<const QToolButton*>(button);
      tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
    return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  else if (!qobject_cast<const QPushButton*>(button)) return texts.Add(button, button->text(), button->sizeHint(), button->size());
  QSize room = button->style()->subElementRect(contents, &option, button).size();
  // An icon takes its own width plus a 4 px gap from the room for the text.
  if (!button->icon().isNull()) room.rwidth() -= button->iconSize().width() + 4;
  texts.Add(button, button->text(), LineSize(button, button->text()), room);
}

void AddGroupBoxTitle(const QGroupBox* box, TTextList& texts) {
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = box->alignment();
  // The label rectangle comes from the style, so its right edge already includes the alignment and
  // the indent the style gives the title.
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  // The label is placed at its text's width; it fits when it ends inside the box.
  texts.Add(box, box->title(), QSize(label.right() + 1, label.height()), box->size());
}

void AddTabs(const QTabBar* bar, TTextList& texts) {
  // The style's horizontal padding for a tab is added to each text's width.
  const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  for (int i = 0; i < bar->count(); ++i) {
    QSize needed = LineSize(bar, bar->tabText(i));
    needed.rwidth() += space;
    if (!bar->tabIcon(i).isNull()) needed.rwidth() += bar->iconSize().width() + 4;
    // A tab scrolled partly out of the bar is cut too.
    texts.Add(bar, bar->tabText(i), needed, bar->tabRect(i).intersected(bar->rect()).size());
  }
}

// Every item, not only the current one: any may be picked.
void AddPickList(const QComboBox* combo, TTextList& texts) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  // The label is drawn one pixel in from each side of the edit field.
  const QSize room =
      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).size() -
      QSize(2, 0);
  // Each item is checked against the same room, the edit field of the closed box.
  for (int i = 0; i < combo->count(); ++i) texts.Add(combo, combo->itemText(i), LineSize(combo, combo->itemText(i)), room);
}

void AddLineEdit(const QLineEdit* edit, TTextList& texts) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  // The frame width is counted only when the field has a frame, as the style does when it places
  // the contents.
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents =
      edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
  constexpr int kSideMargin = 2, kCursorWidth = 1;  // a line edit keeps 2 px each side and room for the cursor
  const QString text = edit->displayText();
  // The field of a spin box is sized by the box, which is what must be whole.
  const QWidget* whole = qobject_cast<const QAbstractSpinBox*>(edit->parentWidget()) ? edit->parentWidget() : edit;
  // For example, a text 100 px wide needs 101, and contents 110 px wide leave 106 of room. Both
  // sizes are recorded against the spin box when the field is inside one.
  texts.Add(whole, text, QSize(edit->fontMetrics().horizontalAdvance(text) + kCursorWidth, edit->fontMetrics().height()),
            QSize(contents.width() - 2 * kSideMargin, contents.height()));
}

void AddColumnCaptions(const QHeaderView* header, TTextList& texts) {
  const QAbstractItemModel* model = header->model();
  if (model == nullptr) return;
  for (int section = 0; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    const QString caption = model->headerData(section, header->orientation()).toString();
    // Heights are given as 0 so that only the section's hinted width is compared with its actual
    // width.
    texts.Add(header, caption, QSize(header->sectionSizeHint(section), 0), QSize(header->sectionSize(section), 0));
  }
}

// The cells of the rows in sight: a column as wide as each of its texts needs.
void AddCellsInSight(const TCOFFTreeList* tree, TTextList& texts) {
  // The end is held to the row count, so a tree with fewer rows than fit on screen checks only the
  // rows it has.
  const int end = std::min(tree->Rows().Count(), tree->FirstVisibleRow() + tree->VisibleRows());
  // Only the name and value columns are looked at, and a hidden column is skipped.
  for (int row = tree->FirstVisibleRow(); row < end; ++row)
    for (int column : {TCOFFTreeList::kNameColumn, TCOFFTreeList::kValueColumn})
      if (!tree->Header()->isSectionHidden(column))
        texts.Add(tree, tree->Text(row, column),
                  QSize(tree->TextWidthNeeded(row, column), tree->fontMetrics().height()),
                  tree->CellRect(row, column).size());
}

// The items in sight. Only a list that can neither scroll sideways nor wrap
// cuts an item at its side; one that can is looked at by CutItems or
// CutCaptionsBelowPictures, where it must not.
void AddItemsInSight(const QListView* list, TTextList& texts) {
  const QRect viewport = list->viewport()->rect();
  const bool sideways = list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex item = list->model()->index(row, 0);
    const QRect place = list->visualRect(item);
    // The first row whose top lies below the viewport ends the loop.
    if (place.top() > viewport.bottom()) break;
    if (!place.intersects(viewport)) continue;
    const QSize needed = list->sizeHintForIndex(item);
    // When the list can scroll sideways or wraps, room is set equal to need, so only being out of
    // sight can make such an item fail here.
    const bool unbounded = sideways || list->wordWrap();
    texts.Add(list, item.data().toString(), needed, unbounded ? needed : QSize(viewport.width(), needed.height()));
  }
}

void AddLinesInSight(const TLinesView* view, TTextList& texts) {
  const QAbstractItemModel* lines = view->Model();
  if (lines == nullptr) return;
  // The room for a line is the viewport's width less the text margin on both sides.
  const int room = view->viewport()->width() - 2 * TLinesView::kTextMargin;
  const int end = std::min(lines->rowCount(), view->FirstVisibleRow() + view->VisibleRows());
  for (int line = view->FirstVisibleRow(); line < end; ++line) {
    const QString text = lines->index(line, 0).data().toString();
    // Only widths are compared; the heights are 0.
    texts.Add(view, text, QSize(view->fontMetrics().horizontalAdvance(text), 0), QSize(room, 0));
  }
}

// A child window draws its caption in its title bar in the title bar font,
// elided to the room its buttons leave.
void AddCaption(const QMdiSubWindow* window, TTextList& texts) {
  QStyleOptionTitleBar option;
  option.initFrom(window);
  option.subControls = QStyle::SC_All;
  option.titleBarFlags = window->windowFlags();
  option.text = window->windowTitle();
  QStyle* style = window->style();
  // The style lays out the title bar in this strip, as wide as the window and as tall as the
  // style's title bar height.
  option.rect = QRect(0, 0, window->width(), style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
  const QRect label = style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, window);
  // The caption is measured in the application's title bar font for this class, not in the
  // window's own font.
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  texts.Add(window, window->windowTitle(), QSize(metrics.horizontalAdvance(window->windowTitle()), metrics.height()),
            label.size());
}

void AddTextsOf(const QWidget* widget, TTextList& texts) {
  // The first kind that matches decides, so a widget is measured only once; a widget of no listed
  // kind adds nothing.
  if (const auto* label = qobject_cast<const QLabel*>(widget)) AddLabel(label, texts);
  else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) AddButton(button, texts);
  else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) AddGroupBoxTitle(box, texts);
  else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) AddTabs(bar, texts);
  else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) AddPickList(combo, texts);
  else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) AddLineEdit(edit, texts);
  else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) AddColumnCaptions(header, texts);
  else if (const auto* tree = qobject_cast<const TCOFFTreeList*>(widget)) AddCellsInSight(tree, texts);
  else if (const auto* list = qobject_cast<const QListView*>(widget)) AddItemsInSight(list, texts);
  else if (const auto* lines = qobject_cast<const TLinesView*>(widget)) AddLinesInSight(lines, texts);
  else if (const auto* window = qobject_cast<const QMdiSubWindow*>(widget)) AddCaption(window, texts);
}

// Inside a child window of root's: that window is looked at on its own.
bool InChildWindow(const QWidget* widget, const QWidget* root) {
  // The walk starts at the widget itself and stops before the root, so a root that is itself a
  // child window does not count.
  for (const QWidget* w = widget; w != nullptr && w != root; w = w->parentWidget())
    if (qobject_cast<const QMdiSubWindow*>(w)) return true;
  return false;
}

}  // namespace

bool TShownText::Fits() const {
  // A text out of sight never fits, whatever its sizes are.
  return inSight && needed.width() <= room.width() && needed.height() <= room.height();
}

QString TShownText::Told() const {
  // For example: QLabel «Open»: needs 40×16, has 30×16, out of sight.
  return QStringLiteral("%1 «%2»: needs %3, has %4%5")
      .arg(ClassOf(widget), text, SizeText(needed), SizeText(room),
           inSight ? QString() : QStringLiteral(", out of sight"));
}

QList<TShownText> ShownTexts(const QWidget* root) {
  TTextList texts(root);
  // The root is checked first, then every descendant at any depth.
  AddTextsOf(root, texts);
  // Widgets in another top-level window, such as popups owned here, are left out, as are hidden
  // widgets.
  for (const QWidget* widget : root->findChildren<QWidget*>())
    if (widget->isVisible() && widget->window() == root->window() && !InChildWindow(widget, root))
      AddTextsOf(widget, texts);
  return texts.Texts();
}

QStringList CutTexts(const QList<TShownText>& texts) {
  QStringList cut;
  for (const TShownText& shown : texts)
    if (!shown.Fits()) cut << shown.Told();
  return cut;
}

QStringList CutTexts(const QWidget* root) { return CutTexts(ShownTexts(root)); }

QStringList TextsWithoutGlyphs(const QList<TShownText>& texts) {
  QStringList told;
  for (const TShownText& shown : texts) {
    const QFontMetrics metrics(shown.font);
    QString missing;
    // Only printable characters other than spaces are checked. Each character is read as a full
    // code point, so a surrogate pair counts as one.
    for (const char32_t c : shown.text.toUcs4())
      if (QChar::isPrint(c) && !QChar::isSpace(c) && !metrics.inFontUcs4(c)) missing += QString::fromUcs4(&c, 1);
    if (!missing.isEmpty())
      told << QStringLiteral("%1 «%2»: no glyph for «%3» in %4")
                  .arg(ClassOf(shown.widget), shown.text, missing, QFontInfo(shown.font).family());
  }
  return told;
}

QStringList TextsWithoutGlyphs(const QWidget* root) { return TextsWithoutGlyphs(ShownTexts(root)); }

QStringList CutItems(const QListView* list) {
  QStringList cut;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex item = list->model()->index(row, 0);
    const QSize needed = list->sizeHintForIndex(item);
    // Every row is checked, scrolled away or not, so in sight is set to true. The room takes the
    // item's own height, so only its width against the viewport can fail.
    const TShownText shown{list, item.data().toString(), list->font(), needed,
                           QSize(list->viewport()->width(), needed.height()), true};
    if (!shown.Fits()) cut << shown.Told();
  }
  return cut;
}

QStringList CutCaptionsBelowPictures(const QListView* list, int pictureHeight) {
  // The style keeps an item's text this far from the item's sides.
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  const QFontMetrics metrics(list->font());
  QStringList cut;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex item = list->model()->index(row, 0);
    const QString caption = item.data().toString();
    // The caption's space is the item's rectangle with the picture's height taken off the top and
    // the margin off each side.
    const QRect space = list->visualRect(item).adjusted(margin, pictureHeight, -margin, 0);
    // The bounding rectangle is centred and wrapped within the space's width.
    QSize needed = metrics.boundingRect(space, Qt::TextWordWrap | Qt::AlignHCenter, caption).size();
    for (const QString& word : caption.split(' ', Qt::SkipEmptyParts))
      needed = needed.expandedTo(QSize(metrics.horizontalAdvance(word), 0));  // a word is never broken
    const TShownText shown{list, caption, list->font(), needed, space.size(), true};
    if (!shown.Fits()) cut << shown.Told();
  }
  return cut;
}
