#include "app/platform/CrashLog.h"

#include "app/platform/ContentUri.h"
#include "app/platform/CrashNote.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/Platform.h"
#include "io/AtomicFile.h"
#include "io/BoundedRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSysInfo>
#include <QTime>

namespace tvk::app::diagnostics {

namespace {

// Written once, early in start-up, before any worker thread exists.
bool active = false;
QtMessageHandler previousHandler = nullptr;

// The report carries the end of the previous log, where the crash happened.
constexpr qint64 kReportedLogBytes = 0x40000;
// Crash notes are a few lines; anything longer is not read.
constexpr qint64 kMaxNoteBytes = 1 << 20;

QString dataFile(const char* name) {
  return QDir(platform::dataFolder()).filePath(QString::fromLatin1(name));
}

QString onOff(bool on) {
  return on ? QStringLiteral("ein") : QStringLiteral("aus");
}

QString readNote(const QString& path) {
  QFile file(path);
  QByteArray bytes;
  if (!file.open(QIODevice::ReadOnly) || io::readBounded(file, kMaxNoteBytes, bytes) != io::BoundedRead::Ok)
    return {};
  return QString::fromUtf8(bytes).trimmed();
}

QString readLogTail(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  if (file.size() > kReportedLogBytes) file.seek(file.size() - kReportedLogBytes);
  return QString::fromUtf8(file.read(kReportedLogBytes));
}

QString reportText(const QString& note, const QString& javaNote, bool safeBefore) {
  QString text = QStringLiteral(
                     "Tarvik-Absturzbericht\nVersion: %1\nGerät: %2\nSystem: %3 (%4)\n"
                     "Sicherer Grafikmodus beim Absturz: %5\nAbsturz bei: %6\n")
                     .arg(QCoreApplication::applicationVersion(), platform::deviceName(),
                          QSysInfo::prettyProductName(), QSysInfo::buildCpuArchitecture(), onOff(safeBefore),
                          note.isEmpty() ? QStringLiteral("Android (Java)") : note.simplified());
  if (!javaNote.isEmpty()) text += QStringLiteral("\nJava:\n") + javaNote + QLatin1Char('\n');
  text += QStringLiteral("\nProtokoll:\n") + readLogTail(dataFile("protokoll-vorher.txt"));
  return text;
}

}  // namespace

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static const char letters[] = {'D', 'W', 'K', 'F', 'I'};
  const char letter = type >= 0 && type < 5 ? letters[type] : 'I';
  logLine(QString(QLatin1Char(letter)) + QLatin1Char(' ') + message);
  if (previousHandler) previousHandler(type, context, message);
}

void logLine(const QString& text) {
  // One unbuffered write per line in append mode: lines of several threads
  // stay whole, and a line is in the file before a crash that may follow.
  QFile file(dataFile("protokoll.txt"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
  file.write(
      (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + text + QLatin1Char('\n')).toUtf8());
}

void log(const QString& text) {
  if (active) logLine(text);
}

void markStep(const char* step) {
  if (!active) return;
  setCrashStep(step);
  logLine(QStringLiteral("Schritt: ") + QString::fromUtf8(step));
}

const char* currentStep() {
  return crashStep();
}

void markPainting(bool painting) {
  Q_UNUSED(painting);
}

bool safeGraphicsMode() {
  static const bool safe = QSettings().value(QStringLiteral("glSafe"), false).toBool();
  return safe;
}

void guiStartHook() {}

void initCrashLog() {
  if (active || !qEnvironmentVariableIsSet("TARVIK_CRASHLOG")) return;
  active = true;
  QFile::remove(dataFile("protokoll-vorher.txt"));
  QFile::rename(dataFile("protokoll.txt"), dataFile("protokoll-vorher.txt"));
  armCrashNote(dataFile("absturz.txt").toLocal8Bit().constData());
  previousHandler = qInstallMessageHandler(messageHandler);
  logLine(QStringLiteral("Tarvik %1 (%2) auf %3, %4, Gerät %5")
              .arg(QCoreApplication::applicationVersion(), QSysInfo::buildCpuArchitecture(),
                   QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), platform::deviceName()));
  logLine(QStringLiteral("Sicherer Grafikmodus: %1").arg(onOff(safeGraphicsMode())));
}

void reportPreviousCrash() {
  if (!active) return;
  const QString notePath = dataFile("absturz.txt");
  const QString javaPath = dataFile("absturz-java.txt");
  if (!QFile::exists(notePath) && !QFile::exists(javaPath)) return;
  const QString note = readNote(notePath);
  const QString javaNote = readNote(javaPath);
  QFile::remove(notePath);
  QFile::remove(javaPath);

  const QString place =
      note.isEmpty() ? QStringLiteral("Android (Java)") : note.section(QLatin1Char('\n'), 0, 0).trimmed();
  QSettings settings;
  const bool safeBefore = settings.value(QStringLiteral("glSafe"), false).toBool();
  const bool switchedSafe = !safeBefore && place.startsWith(QLatin1String("3D-Ansicht"));
  if (switchedSafe) {
    settings.setValue(QStringLiteral("glSafe"), true);
    settings.sync();
  }
  const QString reportPath =
      QDir(platform::scratchFolder()).filePath(QStringLiteral("Tarvik-Absturzbericht.txt"));
  io::writeFileAtomic(reportPath, reportText(note, javaNote, safeBefore).toUtf8());
  logLine(QStringLiteral("Absturz des letzten Laufs gemeldet: ") + place);

  QString info = QStringLiteral(
      "Bitte schicke den Absturzbericht an Kestrune, damit der Fehler behoben werden kann. Er enthält nur "
      "Gerätemodell, Android-Version und das Protokoll von Tarvik – keine Bauteile oder Dateien.");
  if (switchedSafe)
    info.prepend(
        QStringLiteral("Der Fehler trat in der 3D-Ansicht auf. Tarvik nutzt deshalb ab jetzt den "
                       "sicheren Grafikmodus (abschaltbar unter Einstellungen).\n\n"));
  const int choice = askChoice(nullptr, BoxIcon::Warning, QStringLiteral("Tarvik"),
                               QStringLiteral("Tarvik wurde beim letzten Mal unerwartet beendet."), info,
                               {{QStringLiteral("Bericht teilen"), BoxButton::Accept},
                                {QStringLiteral("Schließen"), BoxButton::Reject}});
  if (choice == 0) platform::shareFile(reportPath, QStringLiteral("Absturzbericht teilen"));
}

}  // namespace tvk::app::diagnostics
