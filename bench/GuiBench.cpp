#include "GuiBench.h"

#include "support/EventLoopIdle.h"

namespace tessel::bench {

namespace {

// The platform is chosen when the application is made, so it is set first.
int& Offscreen(int& argc) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

}  // namespace

TBenchWorkbench::TBenchWorkbench(int& argc, char** argv)
    : app_(Offscreen(argc), argv), dialogs_(QString::fromUtf8(ApplicationTitle)) {
  SetUpApplication();
  const std::string object = scratch_ / "empty.obj";
  test::WriteObject(object, {});
  workspace_.New(object);
  window_ = std::make_unique<TfmMain>(workspace_, dialogs_);
  window_->resize(1024, 768);
  window_->show();
  QApplication::processEvents();
}

void TBenchWorkbench::Idle() { test::RunUntilIdle(); }

// Closed as a workbench without a project: nothing asks to be saved.
TBenchWorkbench::~TBenchWorkbench() {
  workspace_.Release();
  window_.reset();
}

}  // namespace tessel::bench
