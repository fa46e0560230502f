// The COFF structure tree as a Qt item model: each index carries its node's
// id, and names, values and children come from the structure when asked.
#pragma once

#include <QAbstractItemModel>
#include <memory>

#include "model/COFFStructure.h"

class TCOFFTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  TCOFFTreeModel(const tessel::TCOFFView& file, const std::string& fileName, QObject* parent = nullptr);
  ~TCOFFTreeModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  tessel::TCOFFNode NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const tessel::TCOFFNode& node, int column) const;

  std::unique_ptr<tessel::TCOFFStructure> tree_;
};
