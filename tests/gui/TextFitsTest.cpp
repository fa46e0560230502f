// The text-fits check itself: it finds the cut text of each kind of widget
// it knows, passes the same widget when it is wide enough, and finds texts
// out of sight or squeezed and characters without a glyph.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>
#include <functional>

#include "TextFits.h"
#include "support/TestSupport.h"
#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeList.h"

// Each slot builds its own windows and widgets, shows them, changes their sizes or texts, and
// checks what the TextFits functions report at each step, so no slot depends on another's state.
class TextFitsTest : public QObject {
  Q_OBJECT

 private slots:
  void findsEachKindOfCutText();
  void findsACutChildWindowCaption();
  void findsCutStructureCells();
  void findsTextsOutOfSightOrSqueezed();
  void findsCutListItems();
  void findsCutCaptionsBelowPictures();
  void findsCharactersWithoutGlyphs();
};

// Each kind is built fresh in its own window and checked twice: 600 pixels wide, nothing may be
// reported; 60 pixels wide, exactly one cut text that names it.
void TextFitsTest::findsEachKindOfCutText() {
  // One long text serves every kind, so the single report at 60 pixels can be matched to the
  // widget by this text.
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
      {"tool box tab", [&] {
         auto* box = new QToolBox;
         box->addItem(new QWidget, text);
         return box;
       }},
      {"pick list item", [&] {
         auto* list = new QComboBox;
         // The long text is the second item, not the current one, so the check must look at every
         // item of the pick list and not just the one shown.
         list->addItems({QStringLiteral("A"), text});
         return list;
       }},
      {"line field", [&] { return new QLineEdit(text); }},
      {"column caption", [&] {
         auto* tree = new QTreeWidget;
         tree->setHeaderLabels({text});
         return tree;
       }},
      {"line of a line view", [&] {
         auto* view = new TLinesView(14);
         view->SetModel(new QStringListModel({text}, view));
         return view;
       }},
  };
  for (const auto& [kind, make] : kinds) {
    // The window lives only for one pass of the loop; the widget is parented to it, so both go
    // away before the next kind is built.
    QWidget window;
    QWidget* widget = make();
    widget->setParent(&window);
    window.resize(700, 300);
    window.show();
    // Taking the larger of the two hints keeps the height from cutting the text, so only the width
    // changes between the two checks.
    const int height = widget->minimumSizeHint().expandedTo(widget->sizeHint()).height();
    widget->resize(600, height);
    const QStringList wide = CutTexts(&window);
    QVERIFY2(wide.isEmpty(), qPrintable(QString::fromLatin1(kind) + ": " + wide.join("; ")));
    widget->resize(60, height);
    const QStringList narrow = CutTexts(&window);
    // Exactly one report: a widget's other texts, such as the short first item, must still fit at
    // 60 pixels.
    QVERIFY2(narrow.size() == 1, qPrintable(QString::fromLatin1(kind) + ": " + narrow.join("; ")));
    QVERIFY2(narrow.first().contains(text), kind);
  }
}

// The structure view scrolls sideways: its names are cut by their column,
// not by the view.
void TextFitsTest::findsCutStructureCells() {
  const QString name = QStringLiteral("Файловое смещение заголовка");
  const tessel::TCOFF object(tessel::test::CorpusFile("trivial-object-test.coff-i386"));
  QWidget window;
  auto* tree = new TCOFFTreeList(std::make_unique<tessel::TCOFFStructure>(object, name.toStdString()), &window);
  window.resize(700, 300);
  window.show();
  tree->resize(600, 200);
  // Only the tree's own texts are counted, so texts of the window around it cannot change the
  // result.
  auto cutCells = [&] {
    QStringList cut;
    for (const TShownText& shown : ShownTexts(&window))
      if (shown.widget == tree && !shown.Fits()) cut << shown.Told();
    return cut;
  };
  tree->Header()->resizeSection(TCOFFTreeList::kNameColumn, 400);
  QCOMPARE(cutCells(), QStringList());
  // The view is narrowed but the name column stays 400 wide, so nothing may be reported: the
  // view's width alone must not count as cutting a cell.
  tree->resize(60, 200);
  QCOMPARE(cutCells(), QStringList());
  // A 100-pixel column is narrower than the name, so that one cell must now be reported.
  tree->Header()->resizeSection(TCOFFTreeList::kNameColumn, 100);
  const QStringList cut = cutCells();
  QCOMPARE(cut.size(), 1);
  QVERIFY2(cut.first().contains(name), qPrintable(cut.first()));
}

void TextFitsTest::findsACutChildWindowCaption() {
  QMdiArea area;
  // The sub-window itself is passed to CutTexts, so its caption in the title bar is one of the
  // texts checked.
  QMdiSubWindow* window = area.addSubWindow(new QWidget);
  window->setWindowTitle(QStringLiteral("Заголовок 1-й секции «WWWWWWWW»"));
  area.resize(700, 300);
  area.show();
  window->resize(600, 100);
  const QStringList cut = CutTexts(window);
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
  // At 160 pixels the caption no longer fits; it is the only text, so one report is expected.
  window->resize(160, 100);
  QCOMPARE(CutTexts(window).size(), 1);
}

void TextFitsTest::findsTextsOutOfSightOrSqueezed() {
  QWidget window;
  QWidget* group = new QWidget(&window);
  auto* label = new QLabel(QStringLiteral("Количество байт"), group);
  window.resize(400, 100);
  group->setGeometry(0, 0, 400, 100);
  window.show();
  label->setGeometry(QRect(QPoint(10, 10), label->sizeHint()));
  QVERIFY(CutTexts(&window).isEmpty());
  // The label still has its full size, but its right edge passes the group's 400-pixel width, so
  // it is reported as out of sight rather than as too small.
  label->move(350, 10);  // past the right edge of its parent
  QCOMPARE(CutTexts(&window).size(), 1);
  QVERIFY(CutTexts(&window).first().endsWith(QStringLiteral("out of sight")));
  group->resize(420, 100);  // its parent now reaches past the window
  label->move(300, 10);
  QCOMPARE(CutTexts(&window).size(), 1);
  // The label now lies inside both parents again; one pixel less than the hinted height still has
  // to count as a cut.
  label->setGeometry(10, 10, label->sizeHint().width(), label->sizeHint().height() - 1);  // lower than its text
  QCOMPARE(CutTexts(&window).size(), 1);
}

void TextFitsTest::findsCutListItems() {
  QListWidget list;
  list.addItems({QStringLiteral("8  RVA of GP"), QStringLiteral("11 Bound Import Directory in headers")});
  list.show();
  // The viewport is then as wide as the widest item, so every item fits with nothing to spare.
  list.resize(list.sizeHintForColumn(0) + 2 * list.frameWidth(), 200);
  QVERIFY(CutItems(&list).isEmpty());
  // At half the width the longer item no longer fits, and the test expects only that one to be
  // reported.
  list.resize(list.width() / 2, 200);
  QCOMPARE(CutItems(&list).size(), 1);
  QVERIFY(CutItems(&list).first().contains(QStringLiteral("11 Bound")));
}

void TextFitsTest::findsCutCaptionsBelowPictures() {
  constexpr int kPicture = 20;
  QListWidget list;
  list.setWordWrap(true);
  // Without a horizontal scroll bar the items must fit the viewport's width.
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QString caption = QStringLiteral("Заголовок секции «.idata»");
  auto* item = new QListWidgetItem(caption, &list);
  const QFontMetrics metrics(list.font());
  list.show();
  // Forty pixels more than the caption keeps it on one line.
  list.resize(metrics.horizontalAdvance(caption) + 40, 200);
  // One line below the picture, or two once the list is narrower than the caption.
  item->setSizeHint(QSize(list.viewport()->width(), kPicture + 2 * metrics.height()));
  list.doItemsLayout();
  const QStringList cut = CutCaptionsBelowPictures(&list, kPicture);
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
  // The room below the picture is now half a line high, so even one line of caption is too tall.
  item->setSizeHint(QSize(list.viewport()->width(), kPicture + metrics.height() / 2));
  list.doItemsLayout();
  QCOMPARE(CutCaptionsBelowPictures(&list, kPicture).size(), 1);  // the line is taller than the room
  // The viewport is narrower than the list by its frame, so the item ends up narrower than the
  // caption's first word.
  list.resize(metrics.horizontalAdvance(QStringLiteral("Заголовок")), 200);  // the items are as wide as the list
  // Five lines of room rule out height as the cause, leaving only the word that would have to be
  // broken.
  item->setSizeHint(QSize(list.viewport()->width(), kPicture + 5 * metrics.height()));
  list.doItemsLayout();
  QCOMPARE(CutCaptionsBelowPictures(&list, kPicture).size(), 1);  // the first word would be broken
}

void TextFitsTest::findsCharactersWithoutGlyphs() {
  QWidget window;
  // The label inherits this font from the window, so its glyphs are looked up in that family.
  window.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  auto* label = new QLabel(QStringLiteral("Размер РЕ-сигнатуры «№ 1»"), &window);
  window.show();
  const QStringList undrawable = TextsWithoutGlyphs(&window);
  QVERIFY2(undrawable.isEmpty(), qPrintable(undrawable.join("; ")));
  const char32_t hieroglyph = 0x13000;  // far outside what the font covers
  // One code point beyond the 16-bit range becomes two UTF-16 units, yet only one text may be
  // reported.
  label->setText(QStringLiteral("Размер ") + QString::fromUcs4(&hieroglyph, 1));
  QCOMPARE(TextsWithoutGlyphs(&window).size(), 1);
}

QTEST_MAIN(TextFitsTest)
#include "TextFitsTest.moc"
