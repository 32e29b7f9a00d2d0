// The progress dialog of long work inside a recompute: it waits a moment
// before it shows, its cancel stops the work, and while it shows the rest of
// the window's timers wait instead of starting edits inside the recompute.
#include "app/shell/LongWorkProgress.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

QProgressDialog* shownDialog(QWidget& window) {
  for (QProgressDialog* d : window.findChildren<QProgressDialog*>())
    if (d->isVisible()) return d;
  return nullptr;
}

TEST(LongWorkProgress, ShowsLateCancelsAndHoldsBackTheWindowsTimers) {
  QWidget window;
  window.resize(800, 500);
  window.show();
  const QString what = QStringLiteral("Netz wird in einen Volumenkörper umgewandelt …");
  bool fired = false;
  {
    model::LongWorkAnswer answer = app::longWorkProgress(&window);
    // Short work shows nothing.
    EXPECT_TRUE(answer(what, 0));
    EXPECT_EQ(shownDialog(window), nullptr);

    QThread::msleep(app::kLongWorkDialogDelayMs + 50);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&fired] { fired = true; });
    timer.start(1);
    QThread::msleep(5);
    EXPECT_TRUE(answer(what, 30));
    QProgressDialog* dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), what);
    EXPECT_EQ(dialog->value(), 30);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(answer(what, 60));
    EXPECT_FALSE(fired) << "a timer of the window ran inside the work";
    EXPECT_TRUE(dialog->grab().save(screenshotPath(QStringLiteral("long-work.png"))));

    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(answer(what, 70));
    // Once the work is over the dialog is gone and the held-back timer runs.
    answer = {};
    EXPECT_EQ(shownDialog(window), nullptr);
    for (int i = 0; i < 200 && !fired; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    EXPECT_TRUE(fired);
  }
}

}  // namespace
}  // namespace tvk::test
