/*
 * Builds the navigation tool box and turns item tags into windows. Each item stores its tag under
 * kTagRole, and a click emits ItemClicked with that tag. OpenWindowOfTag decodes a tag with
 * NavigationTag::Decode into one of two kinds of window. A fixed window is held in a QPointer. A
 * per-section window is found through its TIndexSet registry and the frame's children before a new
 * one is made. Dump items follow the object file's section headers, while the other two section
 * groups follow the image's sections and are rebuilt by RebuildSectionItems.
 */
#include "NavigationPanel.h"

#include <QListWidget>
#include <QMdiArea>
#include <functional>

#include "WindowRegistry.h"
#include "fuCOFF.h"
#include "fuDOSstub.h"
#include "fuDump.h"
#include "fuFH.h"
#include "fuMain.h"
#include "fuOH.h"
#include "fuSecHdr.h"
#include "fuSection.h"
#include "fuSign.h"
#include "model/Workspace.h"

using namespace tessel;

namespace NavigationTag {
namespace {

constexpr int kClassicCount = 100;
constexpr int kWideBase = 100000;  // tags of sections from the 101st on: kind * kWideBase + index

// Example: Tag(300, 3, 7) is 307, and Tag(300, 3, 150) is 300150.
int Tag(int classicBase, int wideKind, int section) {
  return section < kClassicCount ? classicBase + section : wideKind * kWideBase + section;
}

}  // namespace

// Dump tags start at 1, so section 0 gets 1 and section 99 gets 100, one below DOSStub.
int Dump(int section) { return Tag(1, 1, section); }
int SectionHeader(int section) { return Tag(200, 2, section); }
int Section(int section) { return Tag(300, 3, section); }

Target Decode(int tag) {
  if (tag == COFFStructure) return {Kind::COFFStructure, 0};
  // Undoes Dump's offset of 1, so tag 6 is section 5.
  if (tag >= 1 && tag <= 100) return {Kind::Dump, tag - 1};
  if (tag == DOSStub) return {Kind::DOSStub, 0};
  if (tag == Signature) return {Kind::Signature, 0};
  if (tag == FileHeader) return {Kind::FileHeader, 0};
  if (tag == OptionalHeader) return {Kind::OptionalHeader, 0};
  if (tag >= 200 && tag <= 299) return {Kind::SectionHeader, tag - 200};
  if (tag >= 300 && tag <= 399) return {Kind::Section, tag - 300};
  // Wide tags split by division: 100150 becomes kind 1 and index 150.
  const int kind = tag / kWideBase, index = tag % kWideBase;
  // Rejects three cases: tags below the wide range, indexes that classic tags already cover (such
  // as in 100050), and indexes above 0xFFFF, past TIndexSet's 65536 slots.
  if (tag < kWideBase || index < kClassicCount || index > 0xFFFF) return {};
  if (kind == 1) return {Kind::Dump, index};
  if (kind == 2) return {Kind::SectionHeader, index};
  if (kind == 3) return {Kind::Section, index};
  return {};
}

}  // namespace NavigationTag

namespace {

constexpr int kTagRole = Qt::UserRole;

// prefix is UTF-8 and ends with «, and the name is closed here with ».
QString Quoted(const char* prefix, const QString& name) {
  return QString::fromUtf8(prefix) + name + QStringLiteral("»");
}

// Reads the name from the image's section table, not from the object file's.
QString ImageSectionName(int index) {
  return QString::fromStdString(SectionNameToStr(PEImage->GetSectionHeader(index).Name));
}

}  // namespace

QIcon PanelPicture(int n) { return QIcon(QStringLiteral(":/icons/panel-%1.svg").arg(n)); }

// Groups are added in the order of the Group values, since GroupList finds a group by its tool box
// index.
TNavigationPanel::TNavigationPanel(QWidget* parent) : QToolBox(parent) {
  AddItem(AddGroup(QStringLiteral("COFF-файл")), QStringLiteral("Структура COFF-файла"), 5,
          NavigationTag::COFFStructure);
  QListWidget* headers = AddGroup(QStringLiteral("Заголовок PE-файла"));
  AddItem(headers, QStringLiteral("DOS-заглушка"), 1, NavigationTag::DOSStub);
  AddItem(headers, QStringLiteral("PE-сигнатура"), 2, NavigationTag::Signature);
  AddItem(headers, QStringLiteral("Файловый заголовок"), 4, NavigationTag::FileHeader);
  AddItem(headers, QStringLiteral("Дополнительный заголовок"), 3, NavigationTag::OptionalHeader);
  AddGroup(QStringLiteral("Таблица секций"));
  AddGroup(QStringLiteral("Секции"));
  setCurrentIndex(grCOFF);
}

QListWidget* TNavigationPanel::AddGroup(const QString& caption) {
  auto* list = new QListWidget(this);
  list->setViewMode(QListView::IconMode);
  list->setIconSize(QSize(32, 32));
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(false);
  list->setMovement(QListView::Static);
  list->setResizeMode(QListView::Adjust);
  list->setWordWrap(true);
  list->setSpacing(4);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFrameShape(QFrame::NoFrame);
  // All groups report clicks through one slot, so the tag alone tells what was clicked.
  connect(list, &QListWidget::itemClicked, this, &TNavigationPanel::OnItemClicked);
  setItemToolTip(addItem(list, caption), caption);  // the panel is narrow: long captions are cut
  return list;
}

void TNavigationPanel::AddItem(QListWidget* list, const QString& caption, int picture, int tag) {
  auto* item = new QListWidgetItem(PanelPicture(picture), caption, list);
  // The tag stays with the item, and OnItemClicked reads it back from kTagRole.
  item->setData(kTagRole, tag);
  item->setTextAlignment(Qt::AlignHCenter);
}

QListWidget* TNavigationPanel::GroupList(Group group) const { return static_cast<QListWidget*>(widget(group)); }

void TNavigationPanel::OnItemClicked(QListWidgetItem* item) {
  emit ItemClicked(item->data(kTagRole).toInt());
}

void TNavigationPanel::ClearDumpItems() {
  // Item 0, the COFF-structure item, stays; the rest are dump items.
  QListWidget* list = GroupList(grCOFF);
  while (list->count() > 1) delete list->takeItem(1);
}

void TNavigationPanel::AddDumpItems() {
  // Dump items are tagged by their header index in the object file, so OpenWindowOfTag later
  // checks that index against SectionHeadersInFile.
  for (int i = 0; i < COFFFile->SectionHeadersInFile(); ++i) {
    const QString name = QString::fromStdString(SectionNameToStr(COFFFile->GetSectionHeader(i)->Name));
    AddItem(GroupList(grCOFF), Quoted("Дамп секции «", name), 6, NavigationTag::Dump(i));
  }
}

void TNavigationPanel::RebuildSectionItems(int n) {
  // Both groups are cleared and refilled together, so row i of each is section i, which
  // RenameSectionItems relies on.
  GroupList(grSectionTable)->clear();
  GroupList(grSections)->clear();
  for (int i = 0; i < n; ++i) {
    const QString name = ImageSectionName(i);
    AddItem(GroupList(grSectionTable), Quoted("Заголовок секции «", name), 7, NavigationTag::SectionHeader(i));
    AddItem(GroupList(grSections), Quoted("Секция «", name), 8, NavigationTag::Section(i));
  }
}

void TNavigationPanel::RenameSectionItems(int index, const QString& name) {
  if (QListWidgetItem* item = GroupList(grSectionTable)->item(index))
    item->setText(Quoted("Заголовок секции «", name));
  if (QListWidgetItem* item = GroupList(grSections)->item(index)) item->setText(Quoted("Секция «", name));
}

namespace {

template <class Window>
void ShowSingle(QPointer<Window>& reference) {
  // A live QPointer means the window is still open, and it is shown again; a null one means it was
  // never made or has been destroyed, so a new one is made.
  fmMain->ShowChildWindow(reference ? reference.data() : new Window());
}

// The open window of a section, found in the frame's child order.
template <class Window>
Window* FindSectionWindow(int index, bool (*matches)(Window*, int)) {
  // The first match in the frame's child order wins.
  for (QMdiSubWindow* child : fmMain->ChildWindows())
    if (auto* window = qobject_cast<Window*>(child); window && matches(window, index)) return window;
  return nullptr;
}

template <class Window>
void ShowSectionWindow(int index, const TIndexSet& registry, bool (*matches)(Window*, int),
                       const std::function<Window*()>& create) {
  // When the registry lists the index but no child matches, nothing is shown and nothing new is
  // made.
  if (registry.Contains(index)) {
    if (Window* window = FindSectionWindow(index, matches)) fmMain->ShowChildWindow(window);
    return;
  }
  fmMain->ShowChildWindow(create());
}

// A dump window is matched by comparing its Tag() with the section index.
bool DumpMatches(TfmDump* w, int index) { return w->Tag() == index; }
template <class Window>
bool IndexMatches(Window* w, int index) {
  return w->SectionIndex() == index;
}

}  // namespace

void OpenWindowOfTag(int tag) {
  using NavigationTag::Kind;
  const auto target = NavigationTag::Decode(tag);
  const int k = target.index;
  switch (target.kind) {
    case Kind::COFFStructure: return ShowSingle(fmCOFF);
    case Kind::DOSStub: return ShowSingle(fmDOSstub);
    case Kind::Signature: return ShowSingle(fmSign);
    case Kind::FileHeader: return ShowSingle(fmFH);
    case Kind::OptionalHeader: return ShowSingle(fmOH);
    case Kind::Dump:
      // Decode never yields a negative index, so only the upper bound is checked; a tag for a
      // section the file no longer has opens nothing.
      if (k >= COFFFile->SectionHeadersInFile()) return;
      return ShowSectionWindow<TfmDump>(k, DumpWindows, DumpMatches, [k] {
        const QString name = QString::fromStdString(SectionNameToStr(COFFFile->GetSectionHeader(k)->Name));
        return new TfmDump(Quoted("Дамп секции «", name), k);
      });
    case Kind::SectionHeader:
      // Header and section windows are bounded by the image's section count, not by the object
      // file's.
      if (k >= PEImage->SectionCount()) return;
      return ShowSectionWindow<TfmSecHdr>(k, SecHdrWindows, IndexMatches<TfmSecHdr>,
                                          [k] { return new TfmSecHdr(k); });
    case Kind::Section:
      if (k >= PEImage->SectionCount()) return;
      return ShowSectionWindow<TfmSecBuilder>(k, SecBuilderWindows, IndexMatches<TfmSecBuilder>,
                                              [k] { return new TfmSecBuilder(k); });
    case Kind::None: return;
  }
}
