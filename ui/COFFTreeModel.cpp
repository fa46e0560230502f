/*
 * Presents the TCOFFStructure built from a file view as a two-column Qt tree model, with names in
 * column 0 and values in column 1. No object is kept per index. Each index carries its node packed
 * into its 64-bit internal id by Encode, and NodeOf unpacks it, so every call asks the structure
 * afresh for children, parents and rows. The model owns the structure and builds it once, in the
 * constructor.
 */
#include "COFFTreeModel.h"

using namespace tessel;

namespace {

// A node in the 64 bits of an index's id: kind, index (32 bits), sub (24 bits).
quintptr Encode(const TCOFFNode& node) {
  // Example: kind 2, index 3, sub 5 gives (2 << 56) | (3 << 24) | 5.
  return (quintptr{static_cast<std::uint8_t>(node.kind)} << 56) | (quintptr{node.index} << 24) | node.sub;
}

TCOFFNode Decode(quintptr id) {
  // Shifting by 24 and then casting to 32 bits drops the kind byte, so index comes back whole.
  return {static_cast<TCOFFNode::Kind>(id >> 56), static_cast<std::uint32_t>(id >> 24),
          static_cast<std::uint32_t>(id & 0xFFFFFF)};
}

}  // namespace

TCOFFTreeModel::TCOFFTreeModel(const TCOFFView& file, const std::string& fileName, QObject* parent)
    : QAbstractItemModel(parent), tree_(std::make_unique<TCOFFStructure>(file, fileName)) {}

TCOFFTreeModel::~TCOFFTreeModel() = default;

TCOFFNode TCOFFTreeModel::NodeOf(const QModelIndex& index) const { return Decode(index.internalId()); }

QModelIndex TCOFFTreeModel::IndexOf(const TCOFFNode& node, int column) const {
  return createIndex(tree_->Row(node), column, Encode(node));
}

QModelIndex TCOFFTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  // At top level the only row is the root node, the file itself.
  const TCOFFNode node = parent.isValid() ? tree_->Child(NodeOf(parent), row) : TCOFFStructure::Root();
  return createIndex(row, column, Encode(node));
}

QModelIndex TCOFFTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const TCOFFNode node = NodeOf(child);
  if (node == TCOFFStructure::Root()) return {};
  return IndexOf(tree_->Parent(node), 0);
}

int TCOFFTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;  // the file itself
  // Only column 0 has children, as Qt views expect of a tree.
  return parent.column() == 0 ? tree_->ChildCount(NodeOf(parent)) : 0;
}

int TCOFFTreeModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TCOFFTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const TCOFFNode node = NodeOf(index);
  return QString::fromStdString(index.column() == 0 ? tree_->Name(node) : tree_->Value(node));
}

QVariant TCOFFTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral(" Наименование") : QStringLiteral(" Значение");
}
