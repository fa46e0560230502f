/*
 * Shows COFFFile as a tree through TCOFFTreeModel. The window sets fmCOFF to itself while it
 * lives, and Unregister clears it.
 */
#include "fuCOFF.h"

#include <QHeaderView>
#include <QTreeView>

#include "COFFTreeModel.h"
#include "WindowRegistry.h"
#include "model/Workspace.h"

using namespace tessel;

TfmCOFF::TfmCOFF() : TChildWindow(QStringLiteral("Структура COFF-файла")) {
  fmCOFF = this;
  COFFTree = new QTreeView;
  model = new TCOFFTreeModel(*COFFFile, COFFFile->FileName(), COFFTree);
  COFFTree->setModel(model);
  COFFTree->setUniformRowHeights(true);
  COFFTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  COFFTree->setFrameShape(QFrame::NoFrame);
  COFFTree->header()->setSectionsMovable(true);
  COFFTree->header()->setStretchLastSection(true);
  COFFTree->setColumnWidth(0, 256);
  COFFTree->setColumnWidth(1, 160);
  // Opening a branch can show longer texts, so the first two columns are refitted after each
  // expansion.
  connect(COFFTree, &QTreeView::expanded, this, &TfmCOFF::FitColumns);
  setWidget(COFFTree);
  resize(536, 409);
  FitColumns();
}

// The columns fit the longest texts shown.
void TfmCOFF::FitColumns() {
  COFFTree->resizeColumnToContents(0);
  COFFTree->resizeColumnToContents(1);
}

void TfmCOFF::Unregister() { fmCOFF = nullptr; }
