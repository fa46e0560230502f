// Every window of the workbench as a person sees it, at the design font
// (Tahoma 8) and at wider stand-ins (DejaVu Sans 9 and 10): no text is cut,
// each character has its glyph in the font that draws it, the Cyrillic
// captions are there and drawn, and the picture is not blank. Each picture
// is kept as <window>-<font>.png in TESSEL_SCREENSHOTS (by default
// "screenshots" beside this program), for a look by eye.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "GuiSupport.h"
#include "TextFits.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/views/COFFTreeList.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/builder/SectionGrid.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"
#include "ui/controls/LinesView.h"
#include "ui/controls/LongOperation.h"
#include "ui/shell/fuAbout.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/builder/fuSection.h"

using namespace tessel;

namespace {

// The widest section name: captions that hold it are as long as they get.
const QString kWidestName = QStringLiteral("WWWWWWWW");
constexpr int kPanelPictureSize = 32;  // the panel draws its pictures 32 × 32 above their captions
// Text, its smoothing, frames and a few fills: a picture of a window has
// many more colours than this, a blank or single-filled one far fewer.
constexpr int kFewestColours = 8;

// Beside the program by default: choosing an object file changes the current folder.
QString PictureFolder() {
  return qEnvironmentVariable("TESSEL_SCREENSHOTS", QCoreApplication::applicationDirPath() + "/screenshots");
}

QFont FontOfRow() {
  QFETCH_GLOBAL(QString, family);
  QFETCH_GLOBAL(int, points);
  return QFont(family, points);
}

// Tahoma 8, for which the windows were drawn: each has exactly its drawn
// size then, and grows only for a font that needs more room.
bool AtDesignFont() {
  QFETCH_GLOBAL(QString, family);
  QFETCH_GLOBAL(int, points);
  return family == QStringLiteral("Tahoma") && points == 8;
}

bool HasAtLeast(QSize size, QSize drawn) { return size.width() >= drawn.width() && size.height() >= drawn.height(); }

// Drawn size at the design font, at least that at any other.
bool HasItsSize(QSize size, QSize drawn) { return AtDesignFont() ? size == drawn : HasAtLeast(size, drawn); }

QString SizeText(const char* window, QSize size) {
  return QStringLiteral("%1 is %2 × %3").arg(QLatin1String(window)).arg(size.width()).arg(size.height());
}

// The row's font for the whole program, after the workbench has set up its own;
// false when the system draws another family in its place.
[[nodiscard]] bool UseFontOfRow() {
  const QFont font = FontOfRow();
  QApplication::setFont(font);
  const QString drawn = QFontInfo(QApplication::font()).family();
  if (drawn == font.family()) return true;
  QTest::qFail(qPrintable(font.family() + " is drawn as " + drawn), __FILE__, __LINE__);
  return false;
}

int DistinctColours(const QImage& picture, int enough) {
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height() && colours.size() < enough; ++y)
    for (int x = 0; x < picture.width() && colours.size() < enough; ++x) colours.insert(picture.pixel(x, y));
  return static_cast<int>(colours.size());
}

// Whether something stands out of the area's background, its most frequent colour.
bool HasInk(const QImage& area) {
  constexpr int kVisibleDifference = 96;  // summed over red, green and blue
  QHash<QRgb, int> counts;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) ++counts[area.pixel(x, y)];
  const QRgb background = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
                            return a.second < b.second;
                          })->first;
  return std::any_of(counts.keyBegin(), counts.keyEnd(), [background](QRgb colour) {
    return std::abs(qRed(colour) - qRed(background)) + std::abs(qGreen(colour) - qGreen(background)) +
               std::abs(qBlue(colour) - qBlue(background)) > kVisibleDifference;
  });
}

bool HasCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The caption of the window the widget stands for: its own when it is a
// window or a child window, else that of the window it is part of.
QString CaptionOf(const QWidget* widget) {
  const bool ownCaption = widget->isWindow() || qobject_cast<const QMdiSubWindow*>(widget) != nullptr;
  return ownCaption ? widget->windowTitle() : widget->window()->windowTitle();
}

// Written before the window is judged, so that a cut text can be seen;
// named after the window and the font, as "about-dejavu-sans-9.png".
void KeepPicture(const QImage& picture, const QString& name) {
  const QString folder = PictureFolder();
  QVERIFY(QDir().mkpath(folder));
  const QFont font = FontOfRow();
  const QString fontName = font.family().toLower().replace(' ', '-') + '-' + QString::number(font.pointSize());
  const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name, fontName);
  QVERIFY2(picture.save(file), qPrintable(file));
}

// Looks at a window, or a part of one, as a person would, and keeps its picture.
void Look(QWidget* widget, const QString& name) {
  const QImage picture = widget->grab().toImage();
  KeepPicture(picture, name);
  const QString what = name + ": ";
  QVERIFY2(DistinctColours(picture, kFewestColours) >= kFewestColours, qPrintable(what + "blank"));
  const QList<TShownText> texts = ShownTexts(widget);
  const QStringList cut = CutTexts(texts);
  QVERIFY2(cut.isEmpty(), qPrintable(what + cut.join("; ")));
  const QStringList undrawable = TextsWithoutGlyphs(texts);
  QVERIFY2(undrawable.isEmpty(), qPrintable(what + undrawable.join("; ")));

  const QString caption = CaptionOf(widget);
  QVERIFY2(!caption.isEmpty(), qPrintable(what + "no caption"));
  for (const QChar c : caption) QVERIFY2(QFontMetrics(widget->font()).inFont(c), qPrintable(what + caption));
  const bool cyrillic =
      HasCyrillic(caption) || std::any_of(texts.begin(), texts.end(), [](const TShownText& t) { return HasCyrillic(t.text); });
  QVERIFY2(cyrillic, qPrintable(what + "no Cyrillic text"));
  // A label's text stands out of its background.
  for (const TShownText& shown : texts) {
    if (!qobject_cast<const QLabel*>(shown.widget)) continue;
    const QRect area(shown.widget->mapTo(widget, QPoint()), shown.widget->size());
    QVERIFY2(HasInk(picture.copy(area)), qPrintable(what + "nothing drawn of " + shown.text));
  }
}

// A shown workbench with a new project from the object file.
[[nodiscard]] bool ShownWithProject(TWorkbench& bench, const QString& object) {
  return ShowMainWindow(bench) && NewProject(bench, object);
}

// The image's sections, counted in the file header editor and named, with
// the panel's items renamed as the section header editor renames them.
void NameSections(TWorkbench& bench, const QStringList& names) {
  SetImageSectionCount(bench, static_cast<int>(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    test::NameSection(*bench.workspace().ImageToEdit(), i, names[i].toStdString());
    bench.main().navigationPanel->RenameSectionItems(i, names[i]);
  }
}

// Fills every hex field with its widest text of as many digits as it shows.
void ShowWidestDigits(QWidget* window) {
  for (THexEdit* field : window->findChildren<THexEdit*>()) {
    QChar widest = '0';
    for (QChar digit : QStringLiteral("0123456789ABCDEF"))
      if (field->fontMetrics().horizontalAdvance(digit) > field->fontMetrics().horizontalAdvance(widest)) widest = digit;
    field->lineEdit()->setText(QString(field->text().size(), widest));
  }
}

}  // namespace

class LooksTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase_data();  // every test once per font
  void mainWindowAndPanel();
  void aboutBox();
  void headerEditors();
  void sectionBuilder();
  void structureView();
  void sectionDumps();
  void progressDialog();
};

void LooksTest::initTestCase_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("points");
  QTest::newRow("tahoma-8") << QStringLiteral("Tahoma") << 8;
  QTest::newRow("dejavu-sans-9") << QStringLiteral("DejaVu Sans") << 9;
  QTest::newRow("dejavu-sans-10") << QStringLiteral("DejaVu Sans") << 10;
}

// With a dump and the file header editor open and the protocol filled; the
// panel with each group open in turn, its item captions whole below their pictures.
void LooksTest::mainWindowAndPanel() {
  TWorkbench bench;
  if (!UseFontOfRow() || !ShownWithProject(bench, Fixture("sections.obj"))) return;
  TfmMain& main = bench.main();
  NameSections(bench, {QStringLiteral(".text"), kWidestName});
  bench.Trigger(main.buildAction);  // the findings of the new image
  QVERIFY(main.findingsList->count() > 10);
  ClickPanelItem(bench, TNavigationPanel::grCOFF, 1);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 2);
  bench.Trigger(main.cascadeAction);
  bench.Idle();
  Look(&main, QStringLiteral("main-window"));
  const char* const groups[] = {"coff", "headers", "section-table", "sections"};
  for (int group = 0; group < main.navigationPanel->count(); ++group) {
    main.navigationPanel->setCurrentIndex(group);
    bench.Idle();
    const QStringList cut =
        CutCaptionsBelowPictures(main.navigationPanel->GroupList(TNavigationPanel::Group(group)), kPanelPictureSize);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    Look(main.navigationPanel, QStringLiteral("panel-") + groups[group]);
  }
}

void LooksTest::aboutBox() {
  TWorkbench bench;
  if (!UseFontOfRow()) return;
  TfmAbout box(&bench.main());
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  Look(&box, QStringLiteral("about"));
}

// Each editor with its widest digits in every field has its drawn client
// size; both Characteristics pop-ups show every item whole.
void LooksTest::headerEditors() {
  TWorkbench bench;
  if (!UseFontOfRow() || !ShownWithProject(bench, Fixture("sections.obj"))) return;
  NameSections(bench, {kWidestName});
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.Characteristics = 0xC0000040; });
  struct TEditor {
    TNavigationPanel::Group group;
    int row;
    const char* name;
    QSize clientSize;
  };
  const TEditor editors[] = {
      {TNavigationPanel::grHeaders, 0, "dos-stub", {341, 198}},
      {TNavigationPanel::grHeaders, 1, "signature", {318, 128}},
      {TNavigationPanel::grHeaders, 2, "file-header", {317, 341}},
      {TNavigationPanel::grHeaders, 3, "optional-header", {487, 473}},
      {TNavigationPanel::grSectionTable, 0, "section-header", {358, 355}},
  };
  for (const TEditor& editor : editors) {
    QMdiSubWindow* window = ClickPanelItem(bench, editor.group, editor.row);
    QVERIFY(window);
    bench.Idle();
    if (editor.row == 1) window->findChild<QComboBox*>()->setCurrentIndex(3);  // the PE signature
    ShowWidestDigits(window);
    const QSize client = window->widget()->size();
    QVERIFY2(HasItsSize(client, editor.clientSize), qPrintable(SizeText(editor.name, client)));
    Look(window, QString::fromLatin1(editor.name));
    for (const QListWidget* list : window->findChildren<QListWidget*>()) {  // the directories, never scrolled sideways
      if (!list->isVisibleTo(window)) continue;
      const QStringList cut = CutItems(list);
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }
    if (auto* characteristics = window->findChild<TCheckPopupEdit*>()) {
      characteristics->ShowPopup();
      const QStringList cut = CutItems(characteristics->List());
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
      Look(characteristics->Popup(), QString::fromLatin1(editor.name) + "-characteristics");
      characteristics->HidePopup();
    }
  }
}

// Each of the four pages, with the longest address line.
void LooksTest::sectionBuilder() {
  TWorkbench bench;
  if (!UseFontOfRow() || !ShownWithProject(bench, Fixture("sections.obj"))) return;
  NameSections(bench, {kWidestName});
  bench.workspace().ImageToEdit()->SetSectionDataSize(0, 0x45);
  const std::string bytes = Utf8ToCp1251("Привет, Tessel! \x01\x02 kernel32.dll");
  test::PutBytes(*bench.workspace().ImageToEdit(), 0, 0, {bytes.begin(), bytes.end()});
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) {
    h.VirtualAddress = 0xFFFFFFF0;  // every address of the selected byte past 32 bits
    h.PointerToRawData = 0xFFFFFFF8;
  });
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->byteGrid->SelectCell(16, 1));
  const QSize size = builder->size();
  QVERIFY2(HasItsSize(size, {514, 375}), qPrintable(SizeText("section builder", size)));
  const char* const pages[] = {"copy", "fill", "import-descriptor", "dword-asciiz"};
  for (int page = 0; page < builder->operationPages->count(); ++page) {
    builder->operationPages->setCurrentIndex(page);
    bench.Idle();
    Look(builder, QStringLiteral("section-builder-") + pages[page]);
  }
}

// After expand-all and page by page down to the symbol with a name of 92
// characters; the columns start at their design widths and grow to fit.
void LooksTest::structureView() {
  TWorkbench bench;
  if (!UseFontOfRow() || !ShownWithProject(bench, CorpusFile("precomp.obj"))) return;
  auto* view = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(view);
  bench.Idle();
  TCOFFTreeList* tree = view->structureTree;
  const QHeaderView* header = tree->Header();
  QCOMPARE(header->sectionSize(0), 256);
  QVERIFY(header->sectionSize(1) >= 160);
  tree->setFocus();
  tree->SetCurrentRow(0);
  QTest::keyClick(tree, Qt::Key_Asterisk);
  bench.Idle();
  QVERIFY(tree->Rows().Depth(tree->Rows().Count() - 1) >= 3);  // the symbol table, last, too
  Look(view, QStringLiteral("coff-structure"));
  QScrollBar* scroll = tree->verticalScrollBar();
  const int page = scroll->pageStep();
  for (int position = page; position < scroll->maximum() + page; position += page) {
    scroll->setValue(position);
    bench.Idle();
    const QStringList cut = CutTexts(view);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
  }
  QVERIFY(header->sectionSize(1) > 500);  // widened for the long name
  Look(view, QStringLiteral("coff-structure-end"));
}

// The widest labels; the note of a section without data; the current line
// over bytes that relocations patch.
void LooksTest::sectionDumps() {
  const test::TempDir dir;
  struct TDump {
    QString object;
    int row;
    const char* name;
  };
  const TDump dumps[] = {
      {QString::fromStdString(test::WriteFarSectionObject(dir)), 1, "section-dump"},
      {Fixture("sections.obj"), 3, "section-dump-without-data"},
      {Fixture("relocations.obj"), 1, "section-dump-relocations"},
  };
  for (const TDump& dump : dumps) {
    TWorkbench bench;
    if (!UseFontOfRow() || !ShownWithProject(bench, dump.object)) return;
    auto* window = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, dump.row));
    QVERIFY(window);
    bench.Idle();
    QTest::keyClick(window->dumpLines, Qt::Key_Down);  // the first line current
    Look(window, QString::fromLatin1(dump.name));
  }
}

// The dialog of the work with the longest label, once it has run half a second.
void LooksTest::progressDialog() {
  TWorkbench bench;
  if (!UseFontOfRow()) return;
  bench.main().show();
  TLongOperation operation(&bench.main(), QStringLiteral("Запись исполняемого файла"),
                           [] { return qint64{TLongOperation::kDialogDelayMs}; });
  const TProgress progress = operation.Progress();
  progress(1, 3);
  auto* dialog = bench.main().findChild<QProgressDialog*>();
  QVERIFY(dialog);
  QVERIFY(QTest::qWaitForWindowExposed(dialog));
  Look(dialog, QStringLiteral("progress"));
}

QTEST_MAIN(LooksTest)
#include "LooksTest.moc"
