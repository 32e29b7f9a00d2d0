// The crash log: silent unless TARVIK_CRASHLOG is set; with it, steps and Qt
// messages become log lines, a dying process leaves a crash note, and the next
// start turns the note into a report and asks whether to share it.
//
// The log is switched on once per process and stays on, so the tests that
// need it off come first in this file (each test also runs in a process of its
// own under CTest).
#include "app/platform/CrashLog.h"
#include "app/platform/Platform.h"
#include "io/KernelStream.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace tvk::test {
namespace {

namespace diagnostics = app::diagnostics;
namespace platform = app::platform;

QString dataFile(const char* name) {
  return QDir(platform::dataFolder()).filePath(QString::fromLatin1(name));
}

QString reportFile() {
  return QDir(platform::scratchFolder()).filePath(QStringLiteral("Tarvik-Absturzbericht.txt"));
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QStringList logLines() {
  return QString::fromUtf8(readAll(dataFile("protokoll.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// "HH:mm:ss.zzz " and the text.
bool isLogLine(const QString& line, const QString& text) {
  static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
  return time.match(line).hasMatch() && line.mid(13) == text;
}

void setSafeMode(bool on) {
  QSettings settings;
  settings.setValue(QStringLiteral("glSafe"), on);
  settings.sync();
}

bool safeModeSetting() {
  return QSettings().value(QStringLiteral("glSafe"), false).toBool();
}

TEST(CrashLogOff, NothingIsLoggedOrReported) {
  qunsetenv("TARVIK_CRASHLOG");
  diagnostics::initCrashLog();
  diagnostics::markStep("3D-Ansicht zeichnen");
  diagnostics::log(QStringLiteral("Treiber"));
  EXPECT_STREQ(diagnostics::currentStep(), "Start");
  EXPECT_FALSE(QFile::exists(dataFile("protokoll.txt")));

  writeFile(dataFile("absturz.txt"), "Hauptfenster aufbauen\n");
  diagnostics::reportPreviousCrash();  // a box here would wait for a user
  EXPECT_TRUE(QFile::exists(dataFile("absturz.txt")));
  EXPECT_FALSE(QFile::exists(reportFile()));
  QFile::remove(dataFile("absturz.txt"));
}

// Messages the handler before the crash log received.
QStringList& earlierHandlerMessages() {
  static QStringList messages;
  return messages;
}

void earlierHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
  earlierHandlerMessages() << message;
}

class CrashLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool on = false;
    if (on) return;
    on = true;
    qInstallMessageHandler(earlierHandler);
    qputenv("TARVIK_CRASHLOG", "1");
    diagnostics::initCrashLog();
    // Programs the other tests start must not inherit it.
    qunsetenv("TARVIK_CRASHLOG");
  }
};

TEST_F(CrashLog, StepsAndMessagesBecomeLogLines) {
  diagnostics::markStep("3D-Ansicht zeichnen");
  EXPECT_STREQ(diagnostics::currentStep(), "3D-Ansicht zeichnen");
  EXPECT_TRUE(isLogLine(logLines().last(), QStringLiteral("Schritt: 3D-Ansicht zeichnen")))
      << logLines().last().toStdString();

  // The step buffer keeps 127 bytes; the log line the whole name.
  const std::string longName(200, 's');
  diagnostics::markStep(longName.c_str());
  EXPECT_EQ(std::string(diagnostics::currentStep()), longName.substr(0, 127));
  EXPECT_TRUE(isLogLine(logLines().last(), QStringLiteral("Schritt: ") + QString::fromStdString(longName)));

  earlierHandlerMessages().clear();
  qWarning("x");
  EXPECT_TRUE(isLogLine(logLines().last(), QStringLiteral("W x"))) << logLines().last().toStdString();
  EXPECT_EQ(earlierHandlerMessages(), QStringList{QStringLiteral("x")});

  const struct {
    int type;
    const char* line;
  } letters[] = {{QtDebugMsg, "D d"}, {QtCriticalMsg, "K d"}, {QtInfoMsg, "I d"}, {7, "I d"}};
  for (const auto& k : letters) {
    diagnostics::messageHandler(QtMsgType(k.type), QMessageLogContext(), QStringLiteral("d"));
    EXPECT_TRUE(isLogLine(logLines().last(), QString::fromUtf8(k.line))) << k.type;
  }
  diagnostics::log(QStringLiteral("OpenGL: llvmpipe"));
  EXPECT_TRUE(isLogLine(logLines().last(), QStringLiteral("OpenGL: llvmpipe")));
}

TEST_F(CrashLog, SafeGraphicsModeIsReadOnce) {
  const bool first = diagnostics::safeGraphicsMode();
  setSafeMode(!first);
  EXPECT_EQ(diagnostics::safeGraphicsMode(), first);
  setSafeMode(false);
}

// A fault the kernel turns into an exception inside its guarded block is no
// crash: the program goes on and leaves no note.
TEST_F(CrashLog, KernelFaultsInGuardedBlocksLeaveNoNote) {
  QFile::remove(dataFile("absturz.txt"));
  bool caught = false;
  try {
    OCC_CATCH_SIGNALS
    std::raise(SIGSEGV);
  } catch (const Standard_Failure&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE(QFile::exists(dataFile("absturz.txt")));
}

const QString kRequest = QStringLiteral(
    "Bitte schicke den Absturzbericht an Kestrune, damit der Fehler behoben werden kann. Er enthält nur "
    "Gerätemodell, Android-Version und das Protokoll von Tarvik – keine Bauteile oder Dateien.");

TEST_F(CrashLog, ReportOfACrashOutsideTheView) {
  setSafeMode(false);
  writeFile(dataFile("absturz.txt"), "Hauptfenster aufbauen\n  Zeile 2\n");
  DesktopUrls urls;
  ModalAnswer answer(QStringLiteral("Schließen"));
  diagnostics::reportPreviousCrash();

  const QString report = QString::fromUtf8(readAll(reportFile()));
  EXPECT_TRUE(report.startsWith(QStringLiteral("Tarvik-Absturzbericht\nVersion: "))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("\nGerät: ") + platform::deviceName() + QLatin1Char('\n')));
  EXPECT_TRUE(
      report.contains(QStringLiteral("\nSicherer Grafikmodus beim Absturz: aus\nAbsturz bei: "
                                     "Hauptfenster aufbauen Zeile 2\n\nProtokoll:\n")))
      << report.toStdString();
  EXPECT_FALSE(safeModeSetting());
  EXPECT_FALSE(QFile::exists(dataFile("absturz.txt")));
  // Qt's own messages while the box is shown may follow.
  const QStringList lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return isLogLine(line, QStringLiteral("Absturz des letzten Laufs gemeldet: Hauptfenster aufbauen"));
  })) << lines.join('\n').toStdString();

  const ModalSeen& box = answer.seen();
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.title, QStringLiteral("Tarvik"));
  EXPECT_EQ(box.text, QStringLiteral("Tarvik wurde beim letzten Mal unerwartet beendet."));
  EXPECT_EQ(box.informativeText, kRequest);
  EXPECT_EQ(box.buttons, (QStringList{QStringLiteral("Bericht teilen"), QStringLiteral("Schließen")}));
  EXPECT_EQ(box.defaultButton, QStringLiteral("Bericht teilen"));
  EXPECT_TRUE(urls.opened().isEmpty());
  EXPECT_TRUE(QFile::exists(reportFile()));
}

TEST_F(CrashLog, CrashInTheViewSwitchesToSafeGraphicsAndShares) {
  setSafeMode(false);
  writeFile(dataFile("absturz.txt"), "3D-Ansicht starten\nSignal SIGSEGV\n");
  {
    DesktopUrls urls;
    ModalAnswer answer(QStringLiteral("Bericht teilen"));
    answer.screenshot(QStringLiteral("crash-report.png"));
    diagnostics::reportPreviousCrash();
    EXPECT_TRUE(safeModeSetting());
    const QString report = QString::fromUtf8(readAll(reportFile()));
    EXPECT_TRUE(
        report.contains(QStringLiteral("\nSicherer Grafikmodus beim Absturz: aus\nAbsturz bei: "
                                       "3D-Ansicht starten Signal SIGSEGV\n")))
        << report.toStdString();
    EXPECT_EQ(answer.seen().informativeText,
              QStringLiteral("Der Fehler trat in der 3D-Ansicht auf. Tarvik nutzt deshalb ab jetzt den "
                             "sicheren Grafikmodus (abschaltbar unter Einstellungen).\n\n") +
                  kRequest);
    EXPECT_FALSE(answer.seen().picture.isNull());
    EXPECT_EQ(urls.opened(), QList<QUrl>{QUrl::fromLocalFile(platform::scratchFolder())});
  }
  // The next crash in the view finds the safe mode on: no change, no sentence.
  writeFile(dataFile("absturz.txt"), "3D-Ansicht zeichnen\n");
  ModalAnswer again(QStringLiteral("Schließen"));
  diagnostics::reportPreviousCrash();
  EXPECT_TRUE(safeModeSetting());
  EXPECT_TRUE(QString::fromUtf8(readAll(reportFile()))
                  .contains(QStringLiteral("\nSicherer Grafikmodus beim Absturz: ein\n")));
  EXPECT_EQ(again.seen().informativeText, kRequest);
  setSafeMode(false);
}

TEST_F(CrashLog, JavaNoteAndTheEndOfThePreviousLog) {
  QByteArray previous(400000, 'a');
  for (int i = 0; i < previous.size(); ++i) previous[i] = char('a' + i % 26);
  writeFile(dataFile("protokoll-vorher.txt"), previous);
  writeFile(dataFile("absturz-java.txt"), "java.lang.NullPointerException\n\tat Haupt.java:12\n");
  ModalAnswer answer(QStringLiteral("Schließen"));
  diagnostics::reportPreviousCrash();
  const QString report = QString::fromUtf8(readAll(reportFile()));
  EXPECT_TRUE(report.contains(
      QStringLiteral("\nAbsturz bei: Android (Java)\n\nJava:\njava.lang.NullPointerException\n\tat "
                     "Haupt.java:12\n\nProtokoll:\n")))
      << report.left(600).toStdString();
  EXPECT_TRUE(
      report.endsWith(QStringLiteral("\nProtokoll:\n") + QString::fromLatin1(previous.right(262144))));
  EXPECT_FALSE(QFile::exists(dataFile("absturz-java.txt")));
  EXPECT_FALSE(safeModeSetting());
  EXPECT_TRUE(answer.seen().shown);
  QFile::remove(dataFile("protokoll-vorher.txt"));
}

// The dying process writes the running step from prepared buffers, then dies
// as it would have without the note: by the signal, or as the kernel's signal
// handler ends a process whose fault nothing catches.
TEST(CrashLogDeath, DyingProcessLeavesTheRunningStep) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    const char* step;
    void (*die)();
    const char* cause;
    bool (*died)(int status);
  } cases[] = {
      {"Hauptfenster aufbauen", [] { std::abort(); }, "Signal SIGABRT",
       [](int status) { return ::testing::KilledBySignal(SIGABRT)(status); }},
      {"3D-Ansicht starten", [] { std::terminate(); }, "std::terminate",
       [](int status) { return ::testing::KilledBySignal(SIGABRT)(status); }},
      {"3D-Ansicht zeichnen", [] { std::raise(SIGSEGV); }, "Signal SIGSEGV",
       [](int status) { return !::testing::ExitedWithCode(0)(status); }},
      // Reading a shape blob runs the kernel on a worker thread, which must
      // leave the handlers of the process in place.
      {"Bauteil laden",
       [] {
         io::readKernelStream("x", [](std::istream&) {});
         std::raise(SIGSEGV);
       },
       "Signal SIGSEGV", [](int status) { return !::testing::ExitedWithCode(0)(status); }},
  };
  for (const auto& k : cases) {
    QFile::remove(dataFile("absturz.txt"));
    EXPECT_EXIT(
        {
          qputenv("TARVIK_CRASHLOG", "1");
          diagnostics::initCrashLog();
          diagnostics::log(QStringLiteral("vor dem Absturz"));
          diagnostics::markStep(k.step);
          k.die();
        },
        k.died, "")
        << k.cause;
    EXPECT_EQ(readAll(dataFile("absturz.txt")), QByteArray(k.step) + '\n' + QByteArray(k.cause) + '\n');
  }
  QFile::remove(dataFile("absturz.txt"));
}

}  // namespace
}  // namespace tvk::test
