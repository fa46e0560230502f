#include <gtest/gtest.h>

#include "model/coff/COFFTreeRows.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

struct TPlacedNode {
  TCOFFNode node;
  int depth;
};

// Every node below the root in the order a reader meets them, walked by
// the structure alone.
void WalkBelow(const TCOFFStructure& tree, const TCOFFNode& node, int depth, std::vector<TPlacedNode>& out) {
  for (int i = 0; i < tree.ChildCount(node); ++i) {
    out.push_back({tree.Child(node, i), depth + 1});
    WalkBelow(tree, tree.Child(node, i), depth + 1, out);
  }
}

std::vector<TPlacedNode> EveryNode(const TCOFFStructure& tree) {
  std::vector<TPlacedNode> nodes = {{TCOFFStructure::Root(), 0}};
  WalkBelow(tree, TCOFFStructure::Root(), 0, nodes);
  return nodes;
}

std::vector<std::string> Names(const TCOFFTreeRows& rows) {
  std::vector<std::string> names;
  for (int row = 0; row < rows.Count(); ++row) names.push_back(rows.Tree().Name(rows.Node(row)));
  return names;
}

}  // namespace

TEST(COFFTreeRows, ExpandingAndCollapsingChangeOnlyTheBranch) {
  const TCOFF file(CorpusFile("trivial-object-test.coff-i386"));
  const TCOFFStructure tree(file, file.FileName());
  TCOFFTreeRows rows(tree);
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_TRUE(rows.HasChildren(0));
  EXPECT_FALSE(rows.IsExpanded(0));

  rows.Expand(0);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"trivial-object-test.coff-i386", "FILE_HEADER", "SECTION_HEADERS",
                                                   "SECTIONS", "SYMBOL_TABLE"}));
  rows.Expand(2);  // the section headers
  rows.Expand(3);  // the first of them
  ASSERT_EQ(rows.Count(), 5 + tree.ChildCount(rows.Node(2)) + 10);
  EXPECT_EQ(rows.Depth(4), 3);
  EXPECT_EQ(tree.Name(rows.Node(13)), "Characteristics");
  EXPECT_EQ(rows.ParentRow(13), 3);
  EXPECT_EQ(rows.ParentRow(3), 2);
  EXPECT_EQ(rows.ParentRow(0), -1);
  EXPECT_EQ(rows.BranchEnd(2), rows.Count() - 2);
  const std::vector<std::string> open = Names(rows);

  rows.Expand(4);  // a leaf: nothing to show
  rows.Collapse(5);  // not expanded: nothing to hide
  EXPECT_EQ(Names(rows), open);

  rows.Collapse(2);
  EXPECT_EQ(rows.Count(), 5);
  EXPECT_EQ(tree.Name(rows.Node(3)), "SECTIONS");
  rows.Expand(2);  // the first section header opens again with it
  EXPECT_TRUE(rows.IsExpanded(3));
  EXPECT_EQ(Names(rows), open);
}

// Expanding all lays out every node of the structure in the order and at
// the depth a walk of it meets them; collapsing the root and opening it
// again brings them all back.
TEST(COFFTreeRows, ExpandAllLaysOutEveryNode) {
  for (const char* name : {"trivial-object-test.coff-i386", "relocs.obj.coff-i386", "precomp.obj"}) {
    SCOPED_TRACE(name);
    const TCOFF file(CorpusFile(name));
    const TCOFFStructure tree(file, file.FileName());
    const std::vector<TPlacedNode> every = EveryNode(tree);
    TCOFFTreeRows rows(tree);
    rows.ExpandAll(0);
    ASSERT_EQ(rows.Count(), static_cast<int>(every.size()));
    for (int row = 0; row < rows.Count(); ++row) {
      ASSERT_EQ(rows.Node(row), every[row].node) << row;
      ASSERT_EQ(rows.Depth(row), every[row].depth) << row;
      ASSERT_EQ(rows.IsExpanded(row), rows.HasChildren(row)) << row;
    }
    rows.Collapse(0);
    EXPECT_EQ(rows.Count(), 1);
    rows.Expand(0);
    EXPECT_EQ(rows.Count(), static_cast<int>(every.size()));
  }
}

// A line runs down through a row at a depth when the row's ancestor there
// (or the row itself) has a sibling after it: that is, when a row of that
// depth follows before any row of a lesser one.
TEST(COFFTreeRows, LinesRunDownToLaterSiblings) {
  const TCOFF file(CorpusFile("relocs.obj.coff-i386"));
  const TCOFFStructure tree(file, file.FileName());
  TCOFFTreeRows rows(tree);
  rows.ExpandAll(0);
  for (int row = 0; row < rows.Count(); ++row) {
    std::uint32_t expected = 0;
    for (int depth = 1; depth <= rows.Depth(row); ++depth)
      for (int below = row + 1; below < rows.Count() && rows.Depth(below) >= depth; ++below)
        if (rows.Depth(below) == depth) {
          expected |= 1u << depth;
          break;
        }
    ASSERT_EQ(rows.LinesDown(row), expected) << row << " " << tree.Name(rows.Node(row));
  }
}
