// The start every bench of the workbench's windows shares.
#pragma once

#include <QApplication>
#include <memory>

#include "BenchSupport.h"
#include "ui/document/ProjectDocument.h"
#include "ui/shell/fuMain.h"

namespace tessel::bench {

// An offscreen application set up as the workbench's, its main window shown
// at 1024 × 768, and a project open on an object file of no sections,
// which a bench may put its own image or object file in place of.
class TBenchWorkbench {
 public:
  TBenchWorkbench(int& argc, char** argv);
  ~TBenchWorkbench();
  TBenchWorkbench(const TBenchWorkbench&) = delete;
  TBenchWorkbench& operator=(const TBenchWorkbench&) = delete;

  TfmMain& main() { return *window_; }
  const TempDir& scratch() const { return scratch_; }

 private:
  QApplication app_;
  TempDir scratch_;
  std::unique_ptr<TfmMain> window_;
};

// The document the main window's windows work on.
inline TProjectDocument& BenchDocument() { return *fmMain->findChild<TProjectDocument*>(); }

}  // namespace tessel::bench
