// A read-only view of the text lines of a list model in a fixed line
// height, painting only the lines in sight: a dump of millions of lines
// opens as fast as one of a few. Like a list box it has a current line,
// drawn selected and kept in view, that the keyboard (arrows, page keys,
// Home, End, with or without Ctrl) and the mouse move. A model may have
// single characters of a line drawn on a tint (MarkedColumnsRole), and
// others on the tint of a selection made elsewhere (ChosenColumnsRole).
#pragma once

#include <QAbstractScrollArea>
#include <optional>

class QAbstractItemModel;

class TLinesView : public QAbstractScrollArea {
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
  int FirstVisibleLine() const;
  // Lines wholly in sight.
  int VisibleLines() const;
  int CurrentLine() const { return current_; }  // -1 until a line is chosen
  // The line and the character under a point of the viewport; none below
  // the last line or beside its text.
  std::optional<TPlace> CharacterAt(QPoint point) const;
  // Makes line current and brings it into view; a line outside the model is ignored.
  void SetCurrentLine(int line);

 signals:
  void CurrentLineChanged(int line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int LineCount() const;
  int LineAt(int y) const;
  QString Text(int line) const;
  int ColumnX(const QString& text, int column) const;
  void UpdateScrollRange();
  void PaintLine(QPainter& painter, int line, int y) const;
  void PaintRuns(QPainter& painter, const QString& text, const QList<int>& columns, int y, const QColor& tint) const;

  int lineHeight_;
  QAbstractItemModel* model_ = nullptr;
  int current_ = -1;
};
