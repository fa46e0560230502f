#include "NavigationPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QStyleOptionToolBox>
#include <QStyledItemDelegate>
#include <cmath>

#include "ui/bases/SectionWindow.h"
#include "model/coff/COFFStructure.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

QIcon PanelPicture(int n) { return QIcon(QStringLiteral(":/icons/panel-%1.svg").arg(n)); }

// The group model.

TPanelGroupModel::TPanelGroupModel(QList<TFixedItem> fixedItems, TSectionKind sectionKind, QObject* parent)
    : QAbstractListModel(parent), fixedItems_(std::move(fixedItems)), sectionKind_(std::move(sectionKind)) {
  for (const TFixedItem& item : fixedItems_) pictures_.insert(item.picture, PanelPicture(item.picture));
  if (sectionKind_.tag != nullptr) pictures_.insert(sectionKind_.picture, PanelPicture(sectionKind_.picture));
}

int TPanelGroupModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fixedItems_.size() + names_.size());
}

QVariant TPanelGroupModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const int row = index.row(), fixed = static_cast<int>(fixedItems_.size());
  const int section = row - fixed;
  switch (role) {
    case Qt::DisplayRole:
      return row < fixed ? fixedItems_[row].caption : SectionCaption(section);
    case Qt::DecorationRole:
      return pictures_.value(row < fixed ? fixedItems_[row].picture : sectionKind_.picture);
    case PictureRole:
      return row < fixed ? fixedItems_[row].picture : sectionKind_.picture;
    case TagRole:
      return row < fixed ? fixedItems_[row].tag : sectionKind_.tag(section);
    default:
      return {};
  }
}

QStringList TPanelGroupModel::FixedCaptions() const {
  QStringList captions;
  for (const TFixedItem& item : fixedItems_) captions << item.caption;
  return captions;
}

QString TPanelGroupModel::SectionCaption(int section) const {
  const QString name = renamed_.contains(section)
                           ? renamed_.value(section)
                           : QString::fromStdString(SectionNameShown(names_[static_cast<std::size_t>(section)]));
  return sectionKind_.caption(name);
}

void TPanelGroupModel::ClearSections() {
  beginResetModel();
  names_.clear();
  names_.shrink_to_fit();
  renamed_.clear();
  endResetModel();
}

void TPanelGroupModel::AppendSections(const std::vector<SectionName>& names) {
  if (names.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
  names_.insert(names_.end(), names.begin(), names.end());
  endInsertRows();
}

void TPanelGroupModel::RenameSection(int section, const QString& name) {
  if (section < 0 || static_cast<std::size_t>(section) >= names_.size()) return;
  // Shown as the image's names are: without the blanks that pad them.
  QString shown = name;
  while (shown.endsWith(' ')) shown.chop(1);
  renamed_.insert(section, shown);
  const QModelIndex changed = index(static_cast<int>(fixedItems_.size()) + section);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

// The panel.

namespace {

constexpr int kClassicWidth = 129;  // the panel's width at Tahoma 8
constexpr int kPictureSize = 32;
constexpr int kItemSpacing = 4;

// The captions of the items of section headers and of sections.
QString SectionHeaderItemCaption(const QString& name) {
  return QStringLiteral("Заголовок секции «") + name + QStringLiteral("»");
}
QString SectionItemCaption(const QString& name) { return QStringLiteral("Секция «") + name + QStringLiteral("»"); }

// The widest caption an item can have: a section name of eight wide letters.
const QString kWidestCaption = SectionHeaderItemCaption(QStringLiteral("WWWWWWWW"));
// QCommonStyle draws a tab's label 4 pixels after and 8 before the edges
// of the tab's contents.
constexpr int kTabLabelPadding = 12;

// Items are drawn as a large picture with the caption centred below, never
// as selected: a click opens a window and selects nothing. The current
// item shows the focus frame only while the panel has the keyboard focus.
class TPanelItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Every item gets the size the widest caption needs, so the view asks
  // once instead of measuring each of up to 65,536 items.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem sample = option;
    initStyleOption(&sample, index);
    sample.text = kWidestCaption;
    const auto* view = qobject_cast<const QListView*>(option.widget);
    const int width = view ? view->viewport()->width() - 2 * view->spacing() : option.rect.width();
    sample.rect = QRect(0, 0, width, 1);  // the width the caption wraps at
    const QStyle* style = view ? view->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), view);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->decorationAlignment = Qt::AlignHCenter;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    option->decorationSize = QSize(kPictureSize, kPictureSize);
    option->features |= QStyleOptionViewItem::WrapText;
    option->state &= ~QStyle::State_Selected;
  }
};

}  // namespace

TNavigationPanel::TNavigationPanel(const TProjectDocument& document, QWidget* parent)
    : QToolBox(parent), document_(document) {
  using TFixed = TPanelGroupModel::TFixedItem;
  AddGroup(QStringLiteral("COFF-файл"),
           new TPanelGroupModel({TFixed{QStringLiteral("Структура COFF-файла"), 5, NavigationTag::COFFStructure}},
                                {DumpCaption, 6, NavigationTag::Dump}, this));
  AddGroup(QStringLiteral("Заголовок PE-файла"),
           new TPanelGroupModel({TFixed{QStringLiteral("DOS-заглушка"), 1, NavigationTag::DOSStub},
                                 TFixed{QStringLiteral("PE-сигнатура"), 2, NavigationTag::Signature},
                                 TFixed{QStringLiteral("Файловый заголовок"), 4, NavigationTag::FileHeader},
                                 TFixed{QStringLiteral("Дополнительный заголовок"), 3, NavigationTag::OptionalHeader}},
                                {}, this));
  AddGroup(QStringLiteral("Таблица секций"),
           new TPanelGroupModel({}, {SectionHeaderItemCaption, 7, NavigationTag::SectionHeader}, this));
  AddGroup(QStringLiteral("Секции"),
           new TPanelGroupModel({}, {SectionItemCaption, 8, NavigationTag::Section}, this));
  setCurrentIndex(grCOFF);
  FitWidthToCaptions();
  setEnabled(false);
  FollowDocument();
}

// The panel is usable while a project is open.
void TNavigationPanel::FollowDocument() {
  connect(&document_, &TProjectDocument::ProjectClosing, this, &TNavigationPanel::ClearDumpItems);
  connect(&document_, &TProjectDocument::ObjectFileOpened, this, &TNavigationPanel::AddDumpItems);
  connect(&document_, &TProjectDocument::ProjectOpened, this, [this] {
    RebuildSectionItems(document_.Image().SectionCount());
    setEnabled(true);
  });
  connect(&document_, &TProjectDocument::ProjectLost, this, [this] { setEnabled(false); });
  connect(&document_, &TProjectDocument::SectionsChanged, this, &TNavigationPanel::RebuildSectionItems);
  connect(&document_, &TProjectDocument::SectionRenamed, this, &TNavigationPanel::RenameSectionItems);
}

void TNavigationPanel::AddGroup(const QString& caption, TPanelGroupModel* model) {
  auto* view = new QListView(this);
  view->setAccessibleName(caption);
  view->setModel(model);
  view->setItemDelegate(new TPanelItemDelegate(view));
  view->setUniformItemSizes(true);
  view->setFlow(QListView::TopToBottom);
  view->setWrapping(false);
  view->setResizeMode(QListView::Adjust);
  view->setWordWrap(true);
  view->setSpacing(kItemSpacing);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setFocusPolicy(Qt::TabFocus);  // from the keyboard, not on a click that opens a window
  view->installEventFilter(this);
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  const auto open = [this](const QModelIndex& index) { emit ItemClicked(index.data(TPanelGroupModel::TagRole).toInt()); };
  connect(view, &QListView::clicked, this, open);
  connect(view, &QListView::activated, this, open);  // Enter, as a click
  addItem(view, caption);
}

void TNavigationPanel::TakeFocus() {
  auto* list = static_cast<QListView*>(currentWidget());
  if (!list->currentIndex().isValid()) list->setCurrentIndex(list->model()->index(0, 0));
  list->setFocus(Qt::ShortcutFocusReason);
}

bool TNavigationPanel::HasFocus() const { return isAncestorOf(QApplication::focusWidget()); }

// Up on a group's first item opens the group before it at its last item;
// Down on the last item opens the next group at its first: the arrows
// walk through every item of the panel.
bool TNavigationPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* list = qobject_cast<QListView*>(watched);
  if (list == nullptr || event->type() != QEvent::KeyPress) return QToolBox::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const int row = list->currentIndex().row(), last = list->model()->rowCount() - 1;
  const int step = key == Qt::Key_Down && row >= last ? 1 : key == Qt::Key_Up && row <= 0 ? -1 : 0;
  if (step == 0) return QToolBox::eventFilter(watched, event);
  for (int group = currentIndex() + step; group >= 0 && group < count(); group += step) {
    QListView* next = GroupList(static_cast<Group>(group));
    const int rows = next->model()->rowCount();
    if (rows == 0) continue;
    setCurrentIndex(group);
    next->setCurrentIndex(next->model()->index(step > 0 ? 0 : rows - 1, 0));
    next->setFocus(Qt::OtherFocusReason);
    break;
  }
  return true;
}

QListView* TNavigationPanel::GroupList(Group group) const { return static_cast<QListView*>(widget(group)); }

TPanelGroupModel* TNavigationPanel::GroupModel(Group group) const {
  return static_cast<TPanelGroupModel*>(GroupList(group)->model());
}

void TNavigationPanel::ClearDumpItems() { GroupModel(grCOFF)->ClearSections(); }

void TNavigationPanel::AddDumpItems() {
  const TCOFF& object = document_.ObjectFile();
  std::vector<SectionName> names;
  names.reserve(static_cast<std::size_t>(object.SectionHeadersInFile()));
  for (int i = 0; i < object.SectionHeadersInFile(); ++i) names.push_back(object.GetSectionHeader(i)->Name);
  GroupModel(grCOFF)->AppendSections(names);
  // Long names stand in the string table: only they are kept as text.
  for (int i = 0; i < object.SectionHeadersInFile(); ++i) {
    const std::string name = ObjectSectionName(object, *object.GetSectionHeader(i));
    if (name != SectionNameShown(names[static_cast<std::size_t>(i)]))
      GroupModel(grCOFF)->RenameSection(i, QString::fromStdString(name));
  }
}

void TNavigationPanel::RebuildSectionItems(int n) {
  std::vector<SectionName> names;
  names.reserve(static_cast<std::size_t>(n));
  const TPE& image = document_.Image();
  for (int i = 0; i < n; ++i) names.push_back(image.GetSectionHeader(i).Name);
  for (Group group : {grSectionTable, grSections}) {
    GroupModel(group)->ClearSections();
    GroupModel(group)->AppendSections(names);
  }
}

void TNavigationPanel::RenameSectionItems(int index, const QString& name) {
  GroupModel(grSectionTable)->RenameSection(index, name);
  GroupModel(grSections)->RenameSection(index, name);
}

void TNavigationPanel::changeEvent(QEvent* event) {
  QToolBox::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitWidthToCaptions();
}

// The panel is as wide as it was drawn for, or wider when the font needs
// it: no group caption is cut and every word of an item's caption fits a line.
void TNavigationPanel::FitWidthToCaptions() {
  // Texts are measured to the next whole pixel, as the style elides them.
  const QFontMetricsF metrics(font());
  auto textWidth = [&metrics](const QString& text) { return static_cast<int>(std::ceil(metrics.horizontalAdvance(text))); };
  QStyleOptionToolBox tab;
  tab.initFrom(this);
  tab.rect = QRect(0, 0, kClassicWidth, fontMetrics().height());
  const int tabChrome =
      kClassicWidth - style()->subElementRect(QStyle::SE_ToolBoxTabContents, &tab, this).width() + kTabLabelPadding;
  int needed = kClassicWidth;
  for (int group = 0; group < count(); ++group)
    needed = std::max(needed, textWidth(itemText(group)) + tabChrome + 2 * frameWidth());

  const QListView* view = GroupList(grCOFF);
  const int itemChrome = 2 * (kItemSpacing + style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
                         view->verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
  QStringList captions = {kWidestCaption};
  for (int group = 0; group < count(); ++group) captions << GroupModel(static_cast<Group>(group))->FixedCaptions();
  int widestWord = 0;
  for (const QString& caption : captions)
    for (const QString& word : caption.split(' ', Qt::SkipEmptyParts))
      widestWord = std::max(widestWord, textWidth(word));
  setFixedWidth(std::max(needed, widestWord + itemChrome));
}
