// Any bytes as an object file, through both inspection views as a screen
// shows them: the structure tree's nodes a user can see at once, and of each
// section a page of dump lines with their relocation marks and the text of
// a mark. None may read outside the input.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/coff/COFFStructure.h"
#include "model/coff/SectionDump.h"

using namespace tessel;

namespace {

// What one screen shows: the views make nodes and lines only when asked.
constexpr int kVisibleNodes = 60;  // of each top-level group, expanded: the rows of a tall window
constexpr int kSectionsShown = 4;  // dump windows side by side
constexpr std::int64_t kPageLines = 26;  // the lines of a dump window

int Walk(const TCOFFStructure& tree, const TCOFFNode& node, int budget) {
  tree.Name(node);
  tree.Value(node);
  if (!(tree.Child(tree.Parent(node), tree.Row(node)) == node) && !(node == TCOFFStructure::Root())) std::abort();
  int used = 1;
  const int children = tree.ChildCount(node);
  for (int i = 0; i < children && used < budget; ++i) used += Walk(tree, tree.Child(node, i), budget - used);
  return used;
}

// The page at the dump's end as well as its first: the lines past the
// file's end and the declared size show there.
void ShowPage(const TSectionDump& dump, std::int64_t first) {
  std::string line;
  for (std::int64_t row = std::max<std::int64_t>(first, 0); row < dump.LineCount() && row < first + kPageLines; ++row) {
    line.clear();
    dump.AppendLine(row, line);
    const std::vector<int> marked = dump.PatchedColumns(row);
    if (!marked.empty()) dump.PatchAt(row, marked.back());  // the text a pointer on a mark shows
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TCOFFView file(std::span(data, size));
  if (!file.IsX86Object()) return 0;
  const TCOFFStructure tree(file, "fuzz.obj");
  for (int group = 0; group < tree.ChildCount(TCOFFStructure::Root()); ++group)
    Walk(tree, tree.Child(TCOFFStructure::Root(), group), kVisibleNodes);
  for (int i = 0; i < std::min(file.SectionHeadersInFile(), kSectionsShown); ++i) {
    const TSectionDump dump = *SectionDumpOf(file, i);
    dump.StartLabel();
    dump.EndLabel();
    ShowPage(dump, 0);
    ShowPage(dump, dump.LineCount() - kPageLines);
  }
  return 0;
}
