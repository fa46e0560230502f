// A read-only view of the text lines of a list model in a fixed line
// height, painting only the lines in sight: a dump of millions of lines
// opens as fast as one of a few.
#pragma once

#include <QAbstractScrollArea>

class QAbstractItemModel;

class TLinesView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kTextMargin = 2;  // between the frame and the text

  explicit TLinesView(int lineHeight, QWidget* parent = nullptr);
  void SetModel(QAbstractItemModel* model);
  int FirstVisibleLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int VisibleLines() const;
  void UpdateScrollRange();

  int lineHeight_;
  QAbstractItemModel* model_ = nullptr;
};
