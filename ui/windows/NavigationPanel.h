// The navigation panel: four groups of items, one group open at a time;
// clicking an item, or Enter on it, asks for the window of that part. Each
// group is a list model whose rows are made when they are shown, so an
// image of 65,535 sections costs a few bytes per section, not a widget per
// item.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QToolBox>
#include <vector>

#include "NavigationTag.h"
#include "model/format/PEFormat.h"

class QListView;
class TProjectDocument;

// The items of one group: its fixed items, then one item per section,
// captioned from the section names as they were when the items were made
// (or as a rename gave them).
class TPanelGroupModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int TagRole = Qt::UserRole;
  static constexpr int PictureRole = Qt::UserRole + 1;  // the picture's number

  struct TFixedItem {
    QString caption;
    int picture;
    int tag;
  };
  struct TSectionKind {
    QString (*caption)(const QString& name) = nullptr;
    int picture = 0;
    int (*tag)(int section) = nullptr;
  };

  TPanelGroupModel(QList<TFixedItem> fixedItems, TSectionKind sectionKind, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void ClearSections();
  void AppendSections(const std::vector<tessel::SectionName>& names);
  void RenameSection(int section, const QString& name);
  QStringList FixedCaptions() const;

 private:
  QString SectionCaption(int section) const;

  QList<TFixedItem> fixedItems_;
  TSectionKind sectionKind_;
  std::vector<tessel::SectionName> names_;
  QHash<int, QString> renamed_;
  QHash<int, QIcon> pictures_;
};

class TNavigationPanel : public QToolBox {
  Q_OBJECT

 public:
  enum Group { grCOFF = 0, grHeaders = 1, grSectionTable = 2, grSections = 3 };

  // Follows the document: its project's items, its sections' names.
  explicit TNavigationPanel(const TProjectDocument& document, QWidget* parent = nullptr);

  // Removes every item of the COFF group but the first.
  void ClearDumpItems();
  // One dump item per section of the object file.
  void AddDumpItems();
  // Refills the section-table and sections groups for the first n image sections.
  void RebuildSectionItems(int n);
  void RenameSectionItems(int index, const QString& name);

  // The keyboard focus goes to the open group's current item (its first
  // when it has none); the arrows move through the items, Enter opens one.
  void TakeFocus();
  bool HasFocus() const;

  QListView* GroupList(Group group) const;
  TPanelGroupModel* GroupModel(Group group) const;

 signals:
  void ItemClicked(int tag);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddGroup(const QString& caption, TPanelGroupModel* model);
  void FollowDocument();

  const TProjectDocument& document_;
  void FitWidthToCaptions();
};

// The panel's picture number n (32 x 32).
QIcon PanelPicture(int n);
