// The text-fits check itself: it finds the cut text of each kind of widget
// it knows, and passes the same widget when it is wide enough.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "TextFits.h"

class TextFitsTest : public QObject {
  Q_OBJECT

 private slots:
  void findsEachKindOfCutText();
  void findsCutListItems();
};

void TextFitsTest::findsEachKindOfCutText() {
  const QString text = QStringLiteral("Файловое смещение заголовка");
  const std::pair<const char*, std::function<QWidget*()>> kinds[] = {
      {"label", [&] { return new QLabel(text); }},
      {"push button", [&] { return new QPushButton(text); }},
      {"check box", [&] { return new QCheckBox(text); }},
      {"group box title", [&] { return new QGroupBox(text); }},
      {"tab", [&] {
         auto* bar = new QTabBar;
         bar->addTab(text);
         return bar;
       }},
      {"pick list item", [&] {
         auto* list = new QComboBox;
         list->addItems({QStringLiteral("A"), text});
         return list;
       }},
      {"line field", [&] { return new QLineEdit(text); }},
  };
  for (const auto& [kind, make] : kinds) {
    QWidget window;
    QWidget* widget = make();
    widget->setParent(&window);
    window.resize(700, 100);
    window.show();
    const int height = widget->minimumSizeHint().expandedTo(widget->sizeHint()).height();
    widget->resize(600, height);
    QVERIFY2(CutTexts(&window).isEmpty(), qPrintable(QString::fromLatin1(kind) + ": " + CutTexts(&window).join("; ")));
    widget->resize(60, height);
    QVERIFY2(CutTexts(&window).size() == 1, qPrintable(QString::fromLatin1(kind) + ": " + CutTexts(&window).join("; ")));
    QVERIFY2(CutTexts(&window).first().contains(text), kind);
  }
}

void TextFitsTest::findsCutListItems() {
  QListWidget list;
  list.addItems({QStringLiteral("8  RVA of GP"), QStringLiteral("11 Bound Import Directory in headers")});
  list.show();
  list.resize(list.sizeHintForColumn(0) + 2 * list.frameWidth(), 200);
  QVERIFY(CutItems(&list).isEmpty());
  list.resize(list.width() / 2, 200);
  QCOMPARE(CutItems(&list).size(), 1);
  QVERIFY(CutItems(&list).first().contains(QStringLiteral("11 Bound")));
}

QTEST_MAIN(TextFitsTest)
#include "TextFitsTest.moc"
