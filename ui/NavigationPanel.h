// The navigation panel: four groups of items, one group open at a time;
// clicking an item opens (or brings forward) the window for that part.
#pragma once

#include <QToolBox>

class QListWidget;
class QListWidgetItem;

// Item tags. The first hundred sections of each kind carry the classic
// tags (1-100, 200-299, 300-399); later sections carry tags of wider ranges
// of their own, so every section is reachable and no tag means two things.
namespace NavigationTag {
inline constexpr int COFFStructure = 0;
inline constexpr int DOSStub = 101, Signature = 102, FileHeader = 103, OptionalHeader = 104;

enum class Kind { None, COFFStructure, Dump, DOSStub, Signature, FileHeader, OptionalHeader, SectionHeader, Section };
struct Target {
  Kind kind = Kind::None;
  int index = 0;  // the section, for dumps, section headers and sections
};

int Dump(int section);
int SectionHeader(int section);
int Section(int section);
Target Decode(int tag);
}  // namespace NavigationTag

class TNavigationPanel : public QToolBox {
  Q_OBJECT

 public:
  enum Group { grCOFF = 0, grHeaders = 1, grSectionTable = 2, grSections = 3 };

  explicit TNavigationPanel(QWidget* parent = nullptr);

  // Removes every item of the COFF group but the first.
  void ClearDumpItems();
  // One dump item per section of the object file.
  void AddDumpItems();
  // Refills the section-table and sections groups for n image sections.
  void RebuildSectionItems(int n);
  void RenameSectionItems(int index, const QString& name);

  QListWidget* GroupList(Group group) const;

 signals:
  void ItemClicked(int tag);

 private:
  QListWidget* AddGroup(const QString& caption);
  static void AddItem(QListWidget* list, const QString& caption, int picture, int tag);
  void OnItemClicked(QListWidgetItem* item);
};

// The panel's picture number n (32 x 32).
QIcon PanelPicture(int n);

// Opens the window a tag addresses, or shows it if it is open already.
void OpenWindowOfTag(int tag);
