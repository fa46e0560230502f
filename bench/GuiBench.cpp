#include "GuiBench.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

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

// The dispatcher announces that it is about to block when nothing is left;
// a timer of no interval brings the loop back after that.
void TBenchWorkbench::Idle() {
  QEventLoop loop;
  bool blocked = false;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   [&blocked] { blocked = true; });
  QTimer wake;
  QObject::connect(&wake, &QTimer::timeout, &loop, [&] {
    if (blocked) loop.quit();
  });
  wake.start(0);
  loop.exec();
}

// Closed as a workbench without a project: nothing asks to be saved.
TBenchWorkbench::~TBenchWorkbench() {
  workspace_.Release();
  window_.reset();
}

}  // namespace tessel::bench
