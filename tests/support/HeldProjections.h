// Holds the exact projections of the projection job's workers back until the
// test lets them go; previews (their own stage) and projections on the GUI
// thread pass. For tests of what a window shows while views are computed.
#pragma once

#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"
#include "tests/support/HangGuard.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tvk::test {

inline std::atomic<bool> holdFinals{false};

inline void holdExactProjections(drawing::detail::Stage stage) {
  if (stage != drawing::detail::Stage::HiddenLines || QThread::currentThread() == qApp->thread()) return;
  while (holdFinals.load()) QThread::msleep(2);
}

// Holds them back for its lifetime; at its end lets them go and waits for
// the workers to finish.
struct HeldFinals {
  HeldFinals() {
    holdFinals = true;
    drawing::detail::setStageHook(holdExactProjections);
  }
  ~HeldFinals() {
    holdFinals = false;
    EXPECT_TRUE(QTest::qWaitFor([] { return drawing::ProjectionJob::runningThreads() == 0; },
                                tvk::test::kHangGuardMs));
    drawing::detail::setStageHook(nullptr);
  }
  HeldFinals(const HeldFinals&) = delete;
  HeldFinals& operator=(const HeldFinals&) = delete;
};

}  // namespace tvk::test
