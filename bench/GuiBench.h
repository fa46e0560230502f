// The start every bench of the workbench's windows shares.
#pragma once

#include <QApplication>
#include <memory>

#include "BenchSupport.h"
#include "model/project/Workspace.h"
#include "ui/controls/Dialogs.h"
#include "ui/document/ProjectDocument.h"
#include "ui/shell/fuMain.h"

namespace tessel::bench {

// An offscreen application set up as the workbench's, its workspace, its
// dialogs and its main window shown at 1024 × 768, and a project open on an
// object file of no sections, which a bench may put its own image or object
// file in place of.
class TBenchWorkbench {
 public:
  TBenchWorkbench(int& argc, char** argv);
  ~TBenchWorkbench();
  TBenchWorkbench(const TBenchWorkbench&) = delete;
  TBenchWorkbench& operator=(const TBenchWorkbench&) = delete;

  // Runs the event loop until it runs out of work: the main window then
  // enables the commands for what is active, as it does for a person.
  void Idle();

  TfmMain& main() { return *window_; }
  TWorkspace& workspace() { return workspace_; }
  // The document the main window's windows work on.
  TProjectDocument& document() { return *window_->findChild<TProjectDocument*>(); }
  TDialogs& dialogs() { return dialogs_; }
  const TempDir& scratch() const { return scratch_; }

 private:
  QApplication app_;
  TempDir scratch_;
  TWorkspace workspace_;
  TDialogs dialogs_;
  std::unique_ptr<TfmMain> window_;
};

}  // namespace tessel::bench
