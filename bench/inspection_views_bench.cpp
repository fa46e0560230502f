// The inspection views on big object files: the structure view of a file
// with 200,000 symbols and 2,000 sections with relocations, timed beside
// llvm-readobj printing the same, with the memory it takes, and expanded
// whole with '*' against a budget of 2 seconds; and the dump view of a
// 64 MiB section beside that of a 4 KiB one.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeView>
#include <cstring>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "support/LlvmReadobj.h"
#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeModel.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/shell/fuMain.h"

using namespace tessel;
using namespace tessel::bench;
using tessel::test::AppendRecord;

namespace {

// Sections of 16 bytes with 10 relocations each, then the symbols: every
// 100th with a long name from the string table.
void WriteManySymbols(const std::string& path, int sections, int symbols) {
  constexpr int kRelocations = 10;
  std::vector<std::uint8_t> out;
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = static_cast<std::uint16_t>(sections);
  header.NumberOfSymbols = static_cast<std::uint32_t>(symbols);
  const std::uint32_t rawStart = 20 + 40 * sections;
  const std::uint32_t relocStart = rawStart + 16 * sections;
  header.PointerToSymbolTable = relocStart + 10 * kRelocations * sections;
  AppendRecord(out, header);
  for (int i = 0; i < sections; ++i) {
    IMAGE_SECTION_HEADER s{};
    StrToSectionName(".text$" + std::to_string(i % 100), s.Name);
    s.SizeOfRawData = 16;
    s.PointerToRawData = rawStart + 16 * i;
    s.PointerToRelocations = relocStart + 10 * kRelocations * i;
    s.NumberOfRelocations = kRelocations;
    s.Characteristics = 0x60500020;
    AppendRecord(out, s);
  }
  out.resize(relocStart, 0xCC);
  for (int i = 0; i < sections * kRelocations; ++i) {
    IMAGE_RELOCATION r{};
    r.VirtualAddress = static_cast<std::uint32_t>(i % 12);
    r.SymbolTableIndex = static_cast<std::uint32_t>(i % symbols);
    r.Type = 0x0014;
    AppendRecord(out, r);
  }
  std::string strings = "    ";
  for (int k = 0; k < symbols; ++k) {
    IMAGE_SYMBOL s{};
    if (k % 100 == 0) {
      const le32 offset = static_cast<std::uint32_t>(strings.size());
      std::memcpy(s.Name.data() + 4, &offset, 4);
      strings += "_a_long_symbol_name_" + std::to_string(k) + '\0';
    } else {
      const std::string name = "_s" + std::to_string(k);
      std::memcpy(s.Name.data(), name.data(), std::min<std::size_t>(8, name.size()));
    }
    s.Value = static_cast<std::uint32_t>(k);
    s.SectionNumber = static_cast<std::int16_t>(1 + k % sections);
    s.StorageClass = 2;
    AppendRecord(out, s);
  }
  const le32 size = static_cast<std::uint32_t>(strings.size());
  std::memcpy(strings.data(), &size, 4);
  out.insert(out.end(), strings.begin(), strings.end());
  test::WriteAll(path, out);
}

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
double ShowSeconds(Open open) {
  return BestSeconds(3, [&] {
    TChildWindow* window = open();
    fmMain->ShowChildWindow(window);
    QApplication::processEvents();
    window->close();
    QApplication::processEvents();
  });
}

// '*' on the root, as a user expands all, until the event loop has fitted
// the columns and painted: the best of two fresh windows.
double ExpandAllSeconds() {
  double best = 1e30;
  for (int run = 0; run < 2; ++run) {
    auto* view = new TfmCOFF(BenchDocument());
    fmMain->ShowChildWindow(view);
    QApplication::processEvents();
    view->COFFTree->setCurrentIndex(view->model->index(0, 0));
    best = std::min(best, BestSeconds(1, [view] {
      QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
      QApplication::sendEvent(view->COFFTree, &star);
      QApplication::processEvents();
      view->COFFTree->viewport()->repaint();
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
  Workspace().New(big);
  const double structure = ShowSeconds([] { return new TfmCOFF(BenchDocument()); });
  const std::uint64_t before = ResidentBytes();
  auto* view = new TfmCOFF(BenchDocument());
  fmMain->ShowChildWindow(view);
  QApplication::processEvents();
  const double fields = 7 + 2000.0 * (10 + 3) + 2000.0 * (1 + 30) + 200000.0 * 6;
  const double bytesPerField = (double(ResidentBytes()) - double(before)) / fields;
  view->close();
  QApplication::processEvents();
  const double expandAll = ExpandAllSeconds();

  const std::string dumps = scratch / "two-sections.obj";
  WriteTwoSections(dumps, 4 << 10, 64u << 20);
  Workspace().New(dumps);
  auto openDump = [](int section) {
    return [section] {
      auto* dump = new TfmDump(BenchDocument(), QStringLiteral("dump"), section);
      fmMain->ShowChildWindow(dump);
      QApplication::processEvents();
      dump->lbDump->verticalScrollBar()->setValue(dump->lbDump->verticalScrollBar()->maximum());
      dump->lbDump->viewport()->repaint();
      return dump;
    };
  };
  const double small = ShowSeconds(openDump(0));
  const double large = ShowSeconds(openDump(1));

  std::printf("structure view of 200,000 symbols and 2,000 sections: ready in %.1f ms; llvm-readobj %.1f ms\n",
              structure * 1e3, readobj * 1e3);
  std::printf("structure view of 200,000 symbols expanded whole with '*': %.2f s\n", expandAll);
  std::printf("dump view shown and scrolled to its end: 4 KiB %.2f ms, 64 MiB %.2f ms\n", small * 1e3, large * 1e3);
  Report("structure view ready / llvm-readobj printing", structure / readobj, 1.1);
  Report("structure view memory, bytes per field shown", bytesPerField, 16.0);
  Report("dump view 64 MiB / dump view 4 KiB", large / small, 2.0);
  // An absolute budget: nothing else on the machine expands a tree side by side.
  Report("structure view expand-all, seconds / 2 s", expandAll / 2.0, 1.0);
  return ExitStatus();
}
