// The main window shown on the X server with its 3D view drawn, built fresh
// for each test on empty settings.
#pragma once

#include "app/shell/MainWindow.h"
#include "app/shell/WindowModule.h"
#include "app/view/Viewer.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/HangGuard.h"

#include <AIS_AnimationCamera.hxx>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {

// The text of the toast shown last.
inline QString toastText(const app::MainWindow& window) {
  return window.context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"))->text();
}

// The recent files as the files module keeps them; none without it.
inline QStringList recentFiles(const app::MainWindow& window) {
  const auto* files = window.context().find<app::DocumentFiles>();
  return files ? files->recentFiles() : QStringList();
}

// Runs the event loop until an animated camera change, such as a sketch's turn
// onto its plane, has ended.
inline bool cameraAnimationEnded(app::Viewer& viewer, int timeoutMs = 5000) {
  return QTest::qWaitFor([&viewer] { return viewer.ViewAnimation()->IsStopped(); }, timeoutMs);
}

// Whether the window, left alone, stops showing frames: none for quietMs in
// a row within timeoutMs. A window that keeps repainting itself never does.
inline bool viewFallsQuiet(app::Viewer& viewer, int quietMs = 300, int timeoutMs = 10000) {
  QElapsedTimer sinceFrame;
  sinceFrame.start();
  const QMetaObject::Connection counting =
      QObject::connect(&viewer, &QOpenGLWidget::frameSwapped, [&sinceFrame] { sinceFrame.restart(); });
  const bool quiet =
      QTest::qWaitFor([&sinceFrame, quietMs] { return sinceFrame.elapsed() >= quietMs; }, timeoutMs);
  QObject::disconnect(counting);
  return quiet;
}

// Warnings stay longer than other toasts: 4200 ms against 2800.
inline bool toastWarns(const app::MainWindow& window) {
  return window.context().toastTimer() && window.context().toastTimer()->interval() == 4200;
}

inline std::unique_ptr<app::MainWindow> shownWindow() {
  static const bool themed = [] {
    lookAsTheProgram();
    return true;
  }();
  Q_UNUSED(themed);
  QSettings().clear();
  auto window = std::make_unique<app::MainWindow>();
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->context().viewer()->firstFrameDone; }, tvk::test::kHangGuardMs));
  return window;
}

// Sets or removes an environment variable for the life of the object.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  ~EnvGuard() { qunsetenv(name_); }

 private:
  const char* name_;
};

}  // namespace tvk::test
