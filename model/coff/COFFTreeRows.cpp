/*
 * Keeps the visible rows of a TCOFFStructure tree as a flat list in display order, each with its
 * node, depth and flags, plus a set of expanded node keys. Expand, Collapse and ExpandAll each
 * replace only the rows below one row: BranchBelow lays out the new branch, and ReplaceBranch
 * swaps it in after erasing the old rows up to BranchEnd. Parents, branch ends and tree lines are
 * worked out from depths and the structure, with no links stored between rows.
 */
#include "COFFTreeRows.h"

namespace tessel {

TCOFFTreeRows::TCOFFTreeRows(const TCOFFStructure& tree) : tree_(tree) {
  rows_.push_back(RowOf(TCOFFStructure::Root(), 0));
}

TCOFFTreeRows::TRow TCOFFTreeRows::RowOf(const TCOFFNode& node, int depth) const {
  return {node, static_cast<std::uint8_t>(depth), tree_.ChildCount(node) > 0, false};
}

std::vector<TCOFFTreeRows::TRow> TCOFFTreeRows::BranchBelow(const TRow& top, bool expandAll) {
  struct TOpenNode {
    TCOFFNode node;
    int children;
    int next;
  };
  std::vector<TRow> branch;
  // The path from top down to the node whose children are being laid out;
  // its length is the structure's depth, whatever the file holds.
  std::vector<TOpenNode> path = {{top.node, tree_.ChildCount(top.node), 0}};
  while (!path.empty()) {
    TOpenNode& parent = path.back();
    if (parent.next == parent.children) {
      path.pop_back();
      continue;
    }
    const TCOFFNode node = tree_.Child(parent.node, parent.next++);
    const int children = tree_.ChildCount(node);
    // In a plain expand a child opens only if its key is still in expanded_, which restores the
    // state from before a collapse.
    const bool open = children > 0 && (expandAll || expanded_.contains(node.Key()));
    if (open && expandAll) expanded_.insert(node.Key());
    const int depth = top.depth + static_cast<int>(path.size());
    branch.push_back({node, static_cast<std::uint8_t>(depth), children > 0, open});
    if (open) path.push_back({node, children, 0});
  }
  return branch;
}

void TCOFFTreeRows::ReplaceBranch(int row, std::vector<TRow> branch) {
  // The old branch is the rows from row + 1 to BranchEnd, found by depth before any row changes,
  // so erasing must come before inserting.
  rows_.erase(rows_.begin() + row + 1, rows_.begin() + BranchEnd(row));
  rows_.insert(rows_.begin() + row + 1, branch.begin(), branch.end());
}

void TCOFFTreeRows::Expand(int row) {
  TRow& top = rows_[row];
  if (!top.hasChildren || top.expanded) return;
  top.expanded = true;
  expanded_.insert(top.node.Key());
  ReplaceBranch(row, BranchBelow(top, false));
}

void TCOFFTreeRows::Collapse(int row) {
  TRow& top = rows_[row];
  if (!top.expanded) return;
  top.expanded = false;
  expanded_.erase(top.node.Key());
  ReplaceBranch(row, {});
}

void TCOFFTreeRows::ExpandAll(int row) {
  TRow& top = rows_[row];
  if (!top.hasChildren) return;
  top.expanded = true;
  expanded_.insert(top.node.Key());
  ReplaceBranch(row, BranchBelow(top, true));
}

int TCOFFTreeRows::BranchEnd(int row) const {
  int end = row + 1;
  while (end < Count() && rows_[end].depth > rows_[row].depth) ++end;
  return end;
}

int TCOFFTreeRows::ParentRow(int row) const {
  for (int above = row - 1; above >= 0; --above)
    if (rows_[above].depth < rows_[row].depth) return above;
  return -1;
}

std::uint32_t TCOFFTreeRows::LinesDown(int row) const {
  std::uint32_t lines = 0;
  TCOFFNode node = Node(row);
  for (int depth = Depth(row); depth > 0; --depth) {
    const TCOFFNode parent = tree_.Parent(node);
    // Bit depth is set when the node at that depth is not its parent's last child; the walk climbs
    // one level per step until it reaches the root.
    if (tree_.Row(node) + 1 < tree_.ChildCount(parent)) lines |= 1u << depth;
    node = parent;
  }
  return lines;
}

}  // namespace tessel
