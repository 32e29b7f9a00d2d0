/*
 * Starts the program under test as a child process and hands back its exit code and both output
 * streams. The shorter run functions fill a TarvikCall and pass it to the overload that takes one,
 * which builds the environment, sets the limits, waits and reads the streams. The other helpers
 * give the peak memory of past runs, the settings path and the arguments for a private mount
 * namespace.
 */
#include "tests/app/TarvikProcess.h"
#include "tests/TestPaths.h"

#include <QDir>
#include <QProcess>

#include <sys/resource.h>

namespace tvk::test {

QStringList TarvikRun::outLines() const {
  QStringList lines = out.split(QLatin1Char('\n'));
  // "a\nb\n" splits into a, b and an empty rest; one such rest goes, so blank lines before it
  // stay. Empty output gives an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

TarvikRun runTarvik(const TarvikCall& call) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Windowless runs must find their way without any display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "TARVIK_GL",
                           "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER"})
    env.remove(QString::fromLatin1(name));
  if (!call.configHome.isEmpty()) env.insert(QStringLiteral("XDG_CONFIG_HOME"), call.configHome);
  // Inserted last, so these entries win over the inherited ones and can bring back a name removed
  // above, as runWithWindow does with DISPLAY.
  for (const QString& entry : call.env) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    env.insert(entry.left(eq), entry.mid(eq + 1));
  }
  QProcess process;
  process.setProcessEnvironment(env);
  if (!call.workDir.isEmpty()) process.setWorkingDirectory(call.workDir);
  if (call.addressSpaceLimit > 0 || call.fileSizeLimit > 0) {
    // Runs in the child between fork and exec, so the limits bind the child and not the test
    // itself.
    process.setChildProcessModifier([&call] {
      const auto limit = [](int resource, qint64 bytes) {
        if (bytes <= 0) return;
        const rlimit value{rlim_t(bytes), rlim_t(bytes)};
        setrlimit(resource, &value);
      };
      limit(RLIMIT_AS, call.addressSpaceLimit);
      limit(RLIMIT_FSIZE, call.fileSizeLimit);
    });
  }
  process.start(call.program.isEmpty() ? QStringLiteral(TVK_TARVIK_EXE) : call.program, call.args);
  TarvikRun run;
  // A failed start, a crash or two minutes without an end gives the default run: code -1 and empty
  // texts.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return run;
  run.code = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

TarvikRun runTarvik(const QStringList& args, const QString& workDir) {
  TarvikCall call;
  call.args = args;
  call.workDir = workDir;
  return runTarvik(call);
}

TarvikRun runWithWindow(const QString& home, const QStringList& args, const QStringList& env) {
  TarvikCall call;
  call.args = args;
  call.workDir = home;
  call.configHome = QDir(home).filePath(QStringLiteral("config"));
  call.env = QStringList{QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
                         QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")} +
             env;
  return runTarvik(call);
}

long peakChildKilobytes() {
  // A high-water mark over the children waited for, not a sum: a small run after a large one does
  // not lower it.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

QString settingsFile(const QString& configHome) {
  return QDir(configHome).filePath(QStringLiteral("Kestrune/Tarvik.conf"));
}

QStringList ownMountNamespace(const QString& script) {
  // The last "sh" becomes the script's $0, so the arguments that follow count from $1.
  return {QStringLiteral("--user"),  QStringLiteral("--map-root-user"),
          QStringLiteral("--mount"), QStringLiteral("sh"),
          QStringLiteral("-c"),      script,
          QStringLiteral("sh")};
}

}  // namespace tvk::test
