// A read-only view of the text lines of a list model in a fixed line
// height, painting only the lines in sight: a dump of millions of lines
// opens as fast as one of a few. Like a list box it has a current line,
// drawn selected and kept in view, that the keys of every row view, a
// click and a drag move. A view over it may instead select runs of
// character columns (SelectedColumns, CurrentColumns), such as bytes. A
// model may have single characters of a line drawn on a tint
// (MarkedColumnsRole), and others on the tint of a selection made
// elsewhere (ChosenColumnsRole). A screen reader reads it as a list of its
// lines, each described by the model's Qt::AccessibleDescriptionRole.
#pragma once

#include <QList>
#include <utility>

#include "RowView.h"

class QAbstractItemModel;

class TLinesView : public TRowView {
  Q_OBJECT

 public:
  static constexpr int kTextMargin = 2;  // between the frame and the text
  // A QList<int> of the character columns of a line that are drawn on a tint.
  static constexpr int MarkedColumnsRole = Qt::UserRole + 1;
  // The same for columns that show what is selected beside the view, such as an instruction's bytes.
  static constexpr int ChosenColumnsRole = Qt::UserRole + 2;

  struct TPlace {
    int line;
    int column;
  };

  explicit TLinesView(int lineHeight, QWidget* parent = nullptr);
  void SetModel(QAbstractItemModel* model);
  const QAbstractItemModel* Model() const { return model_; }
  // The line and the character under a point of the viewport; none below
  // the last line or beside its text.
  std::optional<TPlace> CharacterAt(QPoint point) const;
  // Makes line current and brings it into view; a line outside the model is ignored.
  void SetCurrentRow(int line) { SetCurrent({line, 0}); }

  QAccessible::Role CellsRole() const override { return QAccessible::List; }
  QString CellName(int row, int column) const override;
  QString CellDescription(int row, int column) const override;

 protected:
  int RowCount() const override;
  int RowHeight() const override { return lineHeight_; }
  void paintEvent(QPaintEvent* event) override;
  // The character column of a line under x of the viewport: -1 left of
  // the text, the text's length right of it.
  int ColumnAt(int line, int x) const;
  // In a view that selects within lines: the columns of a line drawn on
  // the selection's tint, and those drawn as its current place.
  virtual QList<int> SelectedColumns(int) const { return {}; }
  virtual QList<int> CurrentColumns(int) const { return {}; }

 private:
  QString Text(int line) const;
  int ColumnX(const QString& text, int column) const;
  void PaintLine(QPainter& painter, int line, int y) const;
  static QList<std::pair<int, int>> Runs(const QList<int>& columns);
  QRect RunRect(const QString& text, std::pair<int, int> run, int y) const;
  void PaintRuns(QPainter& painter, const QString& text, const QList<int>& columns, int y, const QColor& tint) const;

  int lineHeight_;
  QAbstractItemModel* model_ = nullptr;
};
