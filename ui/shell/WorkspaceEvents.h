// The workspace's changes of project as Qt signals, for the main window to
// bring its title, panel and windows in step.
#pragma once

#include <QObject>

#include "model/Workspace.h"

class TWorkspaceEvents : public QObject, private tessel::TWorkspaceObserver {
  Q_OBJECT

 public:
  // Observes workspace until destroyed.
  TWorkspaceEvents(tessel::TWorkspace& workspace, QObject* parent);
  ~TWorkspaceEvents() override;

 signals:
  void ProjectClosing();
  void ObjectFileOpened();
  void ProjectOpened();
  void ProjectLost();

 private:
  void OnProjectClosing() override { emit ProjectClosing(); }
  void OnObjectFileOpened() override { emit ObjectFileOpened(); }
  void OnProjectOpened() override { emit ProjectOpened(); }
  void OnProjectLost() override { emit ProjectLost(); }

  tessel::TWorkspace& workspace_;
};
