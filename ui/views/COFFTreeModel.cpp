#include "COFFTreeModel.h"

using namespace tessel;

namespace {

// A node in the 64 bits of an index's id: kind (8 bits), sub (24 bits) and
// index (32 bits), mixed by an invertible map. Qt hashes a model index as
// its row, column and id summed, and its tables pick buckets by the low
// bits with linear probing: plain ids of 200,000 symbols crowd together
// there, and expanding all of them (each expanded node is hashed) took
// minutes instead of a second.
constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;

constexpr std::uint64_t Inverse(std::uint64_t odd) {
  std::uint64_t inverse = odd;  // Newton's steps double the correct low bits: 3, 6, 12, 24, 48, 96
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}
static_assert(kOdd * Inverse(kOdd) == 1);

quintptr Encode(const TCOFFNode& node) {
  const std::uint64_t kind = static_cast<std::uint8_t>(node.kind);
  std::uint64_t x = (kind << 56) | (std::uint64_t{node.sub} << 32) | node.index;
  x ^= x >> 32;  // the kind and sub reach the low bits
  return static_cast<quintptr>(x * kOdd);
}

TCOFFNode Decode(quintptr id) {
  std::uint64_t x = std::uint64_t{id} * Inverse(kOdd);
  x ^= x >> 32;  // its own inverse
  return {static_cast<TCOFFNode::Kind>(x >> 56), static_cast<std::uint32_t>(x & 0xFFFFFFFF),
          static_cast<std::uint32_t>((x >> 32) & 0xFFFFFF)};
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
  return parent.column() == 0 ? tree_->ChildCount(NodeOf(parent)) : 0;
}

int TCOFFTreeModel::columnCount(const QModelIndex&) const { return 2; }

// Leaves say so: expanding all then skips them instead of recording each one.
Qt::ItemFlags TCOFFTreeModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractItemModel::flags(index);
  if (index.isValid() && rowCount(index) == 0) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

QVariant TCOFFTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const TCOFFNode node = NodeOf(index);
  return QString::fromStdString(index.column() == 0 ? tree_->Name(node) : tree_->Value(node));
}

QVariant TCOFFTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral(" Наименование") : QStringLiteral(" Значение");
}
