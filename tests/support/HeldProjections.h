// Holds the exact projections of the projection job's workers back until the
// test lets them go; previews (their own stage) and projections on the GUI
// thread pass. For tests of what a window shows while views are computed.
#pragma once

#include "drawing/ProjectionDetail.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace tvk::test {

inline std::atomic<bool> holdFinals{false};

inline void holdExactProjections(drawing::detail::Stage stage) {
  if (stage != drawing::detail::Stage::HiddenLines || QThread::currentThread() == qApp->thread()) return;
  while (holdFinals.load()) QThread::msleep(2);
}

}  // namespace tvk::test
