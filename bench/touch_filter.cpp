// What touch support costs: its filter sees every event of every object of
// the program. One window session — the pointer across the ribbon, the
// timeline scrolled, a value typed into the command panel, and 10 000
// synthetic events (pointer moves, hovers, keys) on those widgets — once with
// touch support on and once off, in alternating pairs. Side by side: the session without the filter, which is
// the bare widget work; the filter may add at most a tenth. Needs an X server: xvfb-run -a
// build/bench/bench_touch_filter
#include "app/WindowModules.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Ribbon.h"
#include "app/theme/Theme.h"
#include "app/touch/NumPad.h"
#include "app/touch/TouchSupport.h"
#include "app/tree/Timeline.h"
#include "bench/PairedTiming.h"
#include "bench/WidgetBenchmarks.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

using tvk::app::MainWindow;

constexpr int kSyntheticEvents = 10000;

struct Session {
  MainWindow* window;
  std::vector<QWidget*> ribbonButtons;
  QLineEdit* field;
};

void runSession(const Session& s) {
  // The pointer across the ribbon's buttons: in, over, out.
  for (QWidget* button : s.ribbonButtons) {
    const QPointF at = button->rect().center();
    QEnterEvent enter(at, at, button->mapToGlobal(at));
    QCoreApplication::sendEvent(button, &enter);
    QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(button, &move);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
  }
  // The timeline scrolled back and forth.
  QWidget* timeline = s.window->context().timeline();
  for (int i = 0; i < 40; ++i) {
    const QPoint at = timeline->rect().center();
    QWheelEvent wheel(at, timeline->mapToGlobal(at), QPoint(), QPoint(0, i % 2 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(timeline, &wheel);
  }
  // A value typed into the panel, each key checked and evaluated.
  s.field->setFocus(Qt::MouseFocusReason);
  s.field->selectAll();
  for (const QChar c : QStringLiteral("25+Breite/2")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(s.field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(s.field, &release);
  }
  QCoreApplication::processEvents();
  // Synthetic events, as a busy window gets them.
  QWidget* targets[] = {s.window->context().ribbon(), timeline, s.field, s.window};
  for (int i = 0; i < kSyntheticEvents; ++i) {
    QWidget* target = targets[i % 4];
    const QPointF at(10 + i % 50, 10);
    switch (i % 3) {
      case 0: {
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        break;
      }
      case 1: {
        QHoverEvent hover(QEvent::HoverMove, at, target->mapToGlobal(at), at);
        QCoreApplication::sendEvent(target, &hover);
        break;
      }
      default: {
        QKeyEvent key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &key);
        break;
      }
    }
  }
  QCoreApplication::processEvents();
}

void BM_WindowSessionTouchOnBesideOff(benchmark::State& state) {
  tvk::app::Theme::instance().apply(*qApp);
  // The keypad is a switch of its own: showing and painting it is work the
  // user asked for, not the filter's cost.
  qunsetenv("TARVIK_NUMPAD");
  tvk::app::numpad::rereadEnvironment();
  auto window = std::make_unique<MainWindow>();
  window->resize(1600, 900);
  window->show();
  QCoreApplication::processEvents();
  window->createFeature(QStringLiteral("box"), {});
  Session session{
      window.get(), {}, window->context().commandPanel()->findChild<QLineEdit*>(QStringLiteral("ValueEdit"))};
  for (QToolButton* button : window->context().ribbon()->findChildren<QToolButton*>())
    if (button->isVisible()) session.ribbonButtons.push_back(button);
  if (!session.field) {
    state.SkipWithError("no value field in the command panel");
    return;
  }
  qputenv("TARVIK_TOUCH", "1");
  tvk::bench::paired(
      state,
      [&session] {
        tvk::app::platform::installTouchSupport();
        runSession(session);
        tvk::app::numpad::hide();
        tvk::app::platform::removeTouchSupport();
      },
      [&session] { runSession(session); });
  state.counters["ribbon_buttons"] = double(session.ribbonButtons.size());
  window->context().commandPanel()->cancel();
}
BENCHMARK(BM_WindowSessionTouchOnBesideOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The main window's 3D view needs an X server.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  tvk::app::registerWindowModules();
  // The machine's load drifts more than the filter costs: more pairs.
  tvk::bench::pairCount() = 21;
  return runWidgetBenchmarks(argc, argv);
}
