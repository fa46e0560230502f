// Any bytes as an object file, through both inspection views: every node
// of the structure tree and every dump line with its relocation marks is
// made, and none may read outside the input.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "model/COFFStructure.h"
#include "model/SectionDump.h"

using namespace tessel;

namespace {

// Bounds the work on files that claim huge counts; the views make nodes
// and lines only when asked, so a budget is what a user's scrolling is.
constexpr int kNodeBudget = 2000;
constexpr std::int64_t kLineBudget = 200;

int Walk(const TCOFFStructure& tree, const TCOFFNode& node, int budget) {
  tree.Name(node);
  tree.Value(node);
  if (!(tree.Child(tree.Parent(node), tree.Row(node)) == node) && !(node == TCOFFStructure::Root())) std::abort();
  int used = 1;
  for (int i = 0; i < tree.ChildCount(node) && used < budget; ++i) used += Walk(tree, tree.Child(node, i), budget - used);
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TCOFFView file(std::span(data, size));
  if (!file.IsX86Object()) return 0;
  Walk(TCOFFStructure(file, "fuzz.obj"), TCOFFStructure::Root(), kNodeBudget);
  for (int i = 0; i < std::min(file.SectionHeadersInFile(), 16); ++i) {
    const TSectionDump dump = *SectionDumpOf(file, i);
    dump.StartLabel();
    dump.EndLabel();
    for (std::int64_t line = 0; line < dump.LineCount() && line < kLineBudget; ++line) {
      dump.Line(line);
      dump.PatchedColumns(line);
      for (int character = 62; character < 78; ++character) dump.PatchAt(line, character);
    }
  }
  return 0;
}
