// Runs the event loop until the interface is idle: what the GUI tests and
// the GUI benches wait for before they act, so that a window's deferred
// work (layout, enabled commands) is done.
#pragma once

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace tessel::test {

// With nothing left, the dispatcher announces that it is about to block,
// which is when the interface counts as idle; a zero-time timer brings the
// loop back after that announcement, whatever the time it takes.
inline void RunUntilIdle() {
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

}  // namespace tessel::test
