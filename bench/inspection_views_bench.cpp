// The inspection views on big object files: the structure view of a file
// with 200,000 symbols and 2,000 sections with relocations expanded whole
// with '*', every node made, beside llvm-readobj printing the same, with
// the memory the view takes; and the dump view of a 64 MiB section beside
// that of a 4 KiB one. Every figure is a ratio of works timed in one run.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstring>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "support/LlvmReadobj.h"
#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeList.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/shell/fuMain.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

void WriteTwoSections(const std::string& path, std::uint32_t small, std::uint32_t large) {
  IMAGE_SECTION_HEADER a{}, b{};
  a.SizeOfRawData = small;
  a.PointerToRawData = 100;
  b.SizeOfRawData = large;
  b.PointerToRawData = 100 + small;
  test::WriteObject(path, {a, b}, std::size_t{100} + small + large, 0x41);
}

double ReadobjSeconds(const std::string& path) {
  return BestSeconds(3, [&] { RunProgram(test::ReadobjCommand(path)); });
}

template <class Open>
double ShowSeconds(TBenchWorkbench& workbench, Open open) {
  return BestSeconds(3, [&] {
    TChildWindow* window = open();
    workbench.main().ShowChildWindow(window);
    QApplication::processEvents();
    window->close();
    QApplication::processEvents();
  });
}

// '*' on the root, as a user expands all, until the event loop has fitted
// the columns and painted: the best of two fresh windows.
double ExpandAllSeconds(TBenchWorkbench& workbench) {
  double best = 1e30;
  for (int run = 0; run < 2; ++run) {
    auto* view = new TfmCOFF(workbench.document());
    workbench.main().ShowChildWindow(view);
    QApplication::processEvents();
    view->structureTree->SetCurrentRow(0);
    best = std::min(best, BestSeconds(1, [view] {
      QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
      QApplication::sendEvent(view->structureTree, &star);
      QApplication::processEvents();
      view->structureTree->viewport()->repaint();
    }));
    view->close();
    QApplication::processEvents();
  }
  return best;
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  const TempDir& scratch = workbench.scratch();

  const std::string big = scratch / "many-symbols.obj";
  WriteManySymbols(big, 2000, 200000);
  const double readobj = ReadobjSeconds(big);
  workbench.workspace().New(big);
  const std::uint64_t before = ResidentBytes();
  auto* view = new TfmCOFF(workbench.document());
  workbench.main().ShowChildWindow(view);
  QApplication::processEvents();
  const double fields = 7 + 2000.0 * (10 + 3) + 2000.0 * (1 + 30) + 200000.0 * 6;
  const double bytesPerField = (double(ResidentBytes()) - double(before)) / fields;
  view->close();
  QApplication::processEvents();
  const double expandAll = ExpandAllSeconds(workbench);
  const double readobjAgain = ReadobjSeconds(big);  // beside the expansion, under the same load

  const std::string dumps = scratch / "two-sections.obj";
  WriteTwoSections(dumps, 4 << 10, 64u << 20);
  workbench.workspace().New(dumps);
  auto openDump = [&workbench](int section) {
    return [&workbench, section] {
      auto* dump = new TfmDump(workbench.document(), QStringLiteral("dump"), section);
      workbench.main().ShowChildWindow(dump);
      QApplication::processEvents();
      dump->dumpLines->verticalScrollBar()->setValue(dump->dumpLines->verticalScrollBar()->maximum());
      dump->dumpLines->viewport()->repaint();
      return dump;
    };
  };
  const double small = ShowSeconds(workbench, openDump(0));
  const double large = ShowSeconds(workbench, openDump(1));

  const double readobjBest = std::min(readobj, readobjAgain);
  std::printf("structure view of 200,000 symbols and 2,000 sections expanded whole with '*': %.2f s; "
              "llvm-readobj %.2f s\n",
              expandAll, readobjBest);
  std::printf("dump view shown and scrolled to its end: 4 KiB %.2f ms, 64 MiB %.2f ms\n", small * 1e3, large * 1e3);
  Report("structure view expand-all / llvm-readobj printing", expandAll / readobjBest, 1.0);
  Report("structure view memory, bytes per field shown", bytesPerField, 16.0);
  Report("dump view 64 MiB / dump view 4 KiB", large / small, 2.0);
  return ExitStatus();
}
