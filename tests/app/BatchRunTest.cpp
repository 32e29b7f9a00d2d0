// The batch engine inside the program: collecting, and the worker thread that
// reports each file back to the thread that started it.
#include "app/automation/BatchConvert.h"
#include "app/automation/BatchRun.h"
#include "tests/app/Fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace tvk::test {
namespace {

// The expected lists fix the rules of collecting: the suffix counts without regard to case
// (a.STEP), hidden files (.x.step) stay out, and the last suffix decides, so f.stp.bak is no STEP
// file. Results come sorted, here with sub/c.igs last.
TEST(BatchCollect, SubfoldersOnlyWhenRecursive) {
  TempDir dir;
  // Each file holds just "x", so being collected depends on the name and not on readable geometry.
  for (const char* name : {"a.STEP", "sub/c.igs", "b.tvpart", "e.tvasm", ".x.step", "notes.txt", "f.stp.bak"})
    dir.write(QString::fromUtf8(name), "x");
  const QString source = dir.path();
  EXPECT_EQ(app::collectBatchFiles(source, false),
            QStringList({source + "/a.STEP", source + "/b.tvpart", source + "/e.tvasm"}));
  EXPECT_EQ(app::collectBatchFiles(source, true), QStringList({source + "/a.STEP", source + "/b.tvpart",
                                                               source + "/e.tvasm", source + "/sub/c.igs"}));
}

// Gathers what the slots report while the loop runs. The counts start at -1, so a "finished" that
// never came cannot pass for a result.
struct Seen {
  QStringList lines;
  QThread* thread = nullptr;
  int converted = -1, total = -1;
};

// The part in the middle fails on purpose: the run must report its error and still go on to c.igs.
TEST(BatchRun, ReportsEveryFileInOrderOnTheStartingThread) {
  TempDir dir;
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/a.step"))));
  ASSERT_TRUE(writeFailingPart(dir.file(QStringLiteral("src/b.tvpart"))));
  ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/sub/c.igs"))));
  const QString source = dir.file(QStringLiteral("src"));
  const QString target = dir.file(QStringLiteral("out"));
  std::vector<app::BatchItem> items =
      app::planBatch(app::collectBatchFiles(source, true), source, target, QStringLiteral("brep"));

  Seen seen;
  QEventLoop loop;
  // The connections follow only after start(), so the test relies on no result being delivered
  // before loop.exec() runs.
  app::BatchRun* run = app::BatchRun::start(items);
  // Turns null when the run is destroyed, so its end can be checked without touching a dangling
  // pointer.
  QPointer<app::BatchRun> alive(run);
  QObject::connect(run, &app::BatchRun::fileConverted, &loop,
                   [&](int index, const QString& relative, const QString& error) {
                     seen.thread = QThread::currentThread();
                     // relative and error go into one arg() call, so a "%1" inside a file name or
                     // message is not taken for a placeholder. A success has an empty error and
                     // leaves a trailing space: "0 a.step ".
                     seen.lines << QStringLiteral("%1 %2 %3").arg(index).arg(relative, error);
                   });
  QObject::connect(run, &app::BatchRun::finished, &loop, [&](int converted, int total) {
    seen.converted = converted;
    seen.total = total;
  });
  // Waiting for destroyed instead of finished lets the checks below start only once the run object
  // is gone.
  QObject::connect(run, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A run that hangs ends the loop after 60 s and fails the checks instead of blocking the whole
  // test program.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();

  EXPECT_TRUE(alive.isNull());  // the run cleaned up after itself
  EXPECT_EQ(seen.thread, QThread::currentThread());
  EXPECT_EQ(
      seen.lines,
      QStringList({QStringLiteral("0 a.step "),
                   QStringLiteral(
                       "1 b.tvpart Feature „Extrusion1“ – Das Profil enthält keinen geschlossenen Bereich"),
                   QStringLiteral("2 sub/c.igs ")}));
  // The failed b.tvpart counts in the total but not among the converted.
  EXPECT_EQ(seen.converted, 2);
  EXPECT_EQ(seen.total, 3);
  // The subfolder of the source is repeated under the target, with the suffix exchanged:
  // src/sub/c.igs becomes out/sub/c.brep.
  EXPECT_FALSE(readAll(dir.file(QStringLiteral("out/sub/c.brep"))).isEmpty());
}

// A receiver that goes away while files are still converted misses the rest,
// and nothing reaches the dead object.
TEST(BatchRun, ReceiverDestroyedMidRunIsSafe) {
  TempDir dir;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/t%1.step").arg(i))));
  const QString source = dir.file(QStringLiteral("src"));
  std::vector<app::BatchItem> items = app::planBatch(app::collectBatchFiles(source, true), source,
                                                     dir.file(QStringLiteral("out")), QStringLiteral("stl"));
  // On the heap, because the slot below deletes it during the run.
  auto* receiver = new QObject;
  int calls = 0;
  QEventLoop loop;
  app::BatchRun* run = app::BatchRun::start(items);
  QObject::connect(run, &app::BatchRun::fileConverted, receiver, [&](int, const QString&, const QString&) {
    // Counted before the delete. Destroying the context object also drops the connection, so a
    // second result would have no slot to call.
    ++calls;
    delete receiver;
  });
  QObject::connect(run, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
  // One call but four files: the conversion goes on without a listener.
  EXPECT_EQ(QDir(dir.file(QStringLiteral("out"))).entryList(QDir::Files).size(), 4);
}

// Stopped after its first result, the run ends with the file in hand: no
// further signal, no "finished", and no file half written.
TEST(BatchRun, StopEndsTheRunAfterTheFileInHand) {
  TempDir dir;
  // Enough files that the stop takes effect well before the last one, which the check against
  // kFiles below needs.
  constexpr int kFiles = 24;
  // Two digits with a leading zero, t00 to t23, make the order by name the order by number.
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(writeBoxFile(dir.file(QStringLiteral("src/t%1.step").arg(i, 2, 10, QLatin1Char('0')))));
  const QString source = dir.file(QStringLiteral("src"));
  const QString target = dir.file(QStringLiteral("out"));
  app::BatchRun* run = app::BatchRun::start(
      app::planBatch(app::collectBatchFiles(source, true), source, target, QStringLiteral("stl")));
  int results = 0;
  bool finished = false;
  QEventLoop loop;
  QObject::connect(run, &app::BatchRun::fileConverted, &loop, [&](int, const QString&, const QString&) {
    ++results;
    // Called again for each result still delivered after the first, so stop() has to bear repeated
    // calls.
    run->stop();
  });
  QObject::connect(run, &app::BatchRun::finished, &loop, [&] { finished = true; });
  QObject::connect(run, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();

  // Without a first result stop() was never called, and the checks below would prove nothing.
  EXPECT_GE(results, 1);
  EXPECT_FALSE(finished);
  // Results already on their way when it stopped still arrive; past them
  // only the file in hand is written, and whole: a binary STL as long as
  // its triangle count says.
  const QStringList written = QDir(target).entryList(QDir::Files | QDir::Hidden);
  // With one result delivered, at most two files may exist. Hidden files are listed too, so a
  // leftover under a dot name would count.
  EXPECT_LE(written.size(), results + 1);
  EXPECT_LT(written.size(), kFiles);
  for (const QString& name : written) {
    const QByteArray bytes = readAll(target + QLatin1Char('/') + name);
    // 80 bytes of header and 4 of triangle count come first; a shorter file would make the memcpy
    // read past its end.
    ASSERT_GE(bytes.size(), 84) << name.toStdString();
    quint32 triangles = 0;
    std::memcpy(&triangles, bytes.constData() + 80, 4);
    // Each triangle takes 50 bytes: twelve 4-byte floats and a 2-byte attribute. A box of 12
    // triangles gives 84 + 600 = 684 bytes. The count is stored little-endian, hence the
    // conversion.
    EXPECT_EQ(bytes.size(), 84 + 50 * qint64(qFromLittleEndian(triangles))) << name.toStdString();
  }
}

}  // namespace
}  // namespace tvk::test
