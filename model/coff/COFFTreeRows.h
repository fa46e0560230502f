// The rows a tree list shows of the COFF structure: the nodes in sight, in
// order, each with its depth, and which nodes are expanded. A row is a few
// bytes and no text: expanding the whole tree of a file with 200,000
// symbols walks it once and lays out its million rows in a fraction of a
// second; names and values are made only for the rows painted.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "COFFStructure.h"

namespace tessel {

class TCOFFTreeRows {
 public:
  // The root alone, collapsed. The structure must outlive the rows.
  explicit TCOFFTreeRows(const TCOFFStructure& tree);

  const TCOFFStructure& Tree() const { return tree_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  const TCOFFNode& Node(int row) const { return rows_[row].node; }
  int Depth(int row) const { return rows_[row].depth; }
  bool HasChildren(int row) const { return rows_[row].hasChildren; }
  bool IsExpanded(int row) const { return rows_[row].expanded; }

  // Each changes only the rows below row, in its branch. A node collapsed
  // keeps the expansion of the nodes below it for when it opens again.
  void Expand(int row);
  void Collapse(int row);
  // The node and every node below it.
  void ExpandAll(int row);

  // The row after the last one of row's branch.
  int BranchEnd(int row) const;
  // The row of row's parent; -1 for the root.
  int ParentRow(int row) const;
  // Where lines run down from the row towards later siblings: bit k is set
  // when the row's ancestor at depth k (the row itself at its own depth)
  // has a sibling after it.
  std::uint32_t LinesDown(int row) const;

 private:
  struct TRow {
    TCOFFNode node;
    std::uint8_t depth;
    bool hasChildren;
    bool expanded;
  };

  TRow RowOf(const TCOFFNode& node, int depth) const;
  // The rows of the branch below a node: its children, and theirs where
  // they are expanded (all of them when expanding all, marking each).
  std::vector<TRow> BranchBelow(const TRow& top, bool expandAll);
  void ReplaceBranch(int row, std::vector<TRow> branch);

  const TCOFFStructure& tree_;
  std::vector<TRow> rows_;
  std::unordered_set<std::uint64_t> expanded_;  // node keys
};

}  // namespace tessel
