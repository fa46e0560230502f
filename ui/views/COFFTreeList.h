// The COFF structure as a tree list: a name and a value column under a
// header whose columns the user sizes and moves, grey lines joining each
// node to its parent and siblings, a boxed plus or minus on the nodes with
// children, whole rows selected, the selection kept visible without the
// focus. It paints only the rows in sight from the structure's rows, so
// expanding a tree of a million nodes costs one walk of it. The keys are a
// tree view's: arrows, page keys, Home, End, '+', '-', '*' (the branch
// whole), typing a name's beginning, and the copy key (the row's texts).
// A screen reader reads it as a tree of rows of a name and a value cell,
// described by what the row's relocation patches or its symbol names.
#pragma once

#include <QElapsedTimer>
#include <memory>

#include "model/coff/COFFTreeRows.h"
#include "ui/controls/RowView.h"

class QHeaderView;

class TCOFFTreeList : public TRowView {
  Q_OBJECT

 public:
  static constexpr int kNameColumn = 0, kValueColumn = 1;

  explicit TCOFFTreeList(std::unique_ptr<tessel::TCOFFStructure> tree, QWidget* parent = nullptr);
  ~TCOFFTreeList() override;

  QHeaderView* Header() const { return header_; }
  const tessel::TCOFFTreeRows& Rows() const { return rows_; }
  QString Text(int row, int column) const;

  int RowHeight() const override;
  int Indentation() const;
  // The room of a cell's text in the viewport (the name's is right of the
  // lines), and the width its text needs there.
  QRect CellRect(int row, int column) const;
  int TextWidthNeeded(int row, int column) const;
  // The width a column needs for the widest of its texts in sight.
  int WidestInSight(int column) const;

  // Makes row current and brings it into view; a row outside the list is ignored.
  void SetCurrentRow(int row) { SetCurrent({row, kNameColumn}); }
  void Expand(int row);
  void Collapse(int row);
  void ExpandAll(int row);

  QAccessible::Role CellsRole() const override { return QAccessible::Tree; }
  int CellColumns() const override { return 2; }
  QString CellName(int row, int column) const override { return Text(row, column); }
  // A relocation's row tells what it patches, a symbol's what it names.
  QString CellDescription(int row, int column) const override;
  QString ColumnTitle(int column) const override;
  std::optional<bool> IsRowExpanded(int row) const override;

 signals:
  void RowsChanged();  // a branch expanded or collapsed

 protected:
  int RowCount() const override { return rows_.Count(); }
  QRect CellArea(int row, int column) const override { return CellRect(row, column); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void LayOut();
  void UpdateScrollRanges();
  void ChangeBranch(int row, void (tessel::TCOFFTreeRows::*change)(int));
  void Toggle(int row);
  void ExpandOrEnter(int row);
  void CollapseOrLeave(int row);
  void KeyboardSearch(const QString& typed);
  void CopyRow() const;
  int BranchWidth(int row) const;
  bool OnExpander(int row, int x) const;
  void PaintRow(QPainter& painter, int row) const;
  void PaintBranches(QPainter& painter, int row) const;

  std::unique_ptr<tessel::TCOFFStructure> tree_;
  tessel::TCOFFTreeRows rows_;
  QHeaderView* header_;
  QString search_;
  QElapsedTimer lastSearchKey_;
};
