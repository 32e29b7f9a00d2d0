/*
 * Locates the external tools, runs them as child processes and picks the solver. runProcess starts
 * a tool with a set thread count and then polls it in short slices, so that a cancel, a timeout
 * and arriving output are dealt with while it runs; a run cut short ends in killTree. solverName
 * relies on findTool, so the built-in solver steps in when CalculiX is not found.
 */
#include "sim/Programs.h"

#include "sim/GridThreads.h"

#include "io/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace tvk::sim {
namespace {

// A program that floods its console must not exhaust memory: only the tail
// is kept, which is where the reason of a failure stands.
constexpr qsizetype kOutputLimit = 4 * 1024 * 1024;

bool isExecutableFile(const QString& path) {
  // A folder can carry the executable permission too, hence the test for a file.
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

// A further cut also drops the marker left by the one before, so the markers do not pile up.
void appendBounded(QByteArray& buffer, const QByteArray& more) {
  buffer += more;
  if (buffer.size() > kOutputLimit) buffer = "…\n" + buffer.right(kOutputLimit);
}

// Gmsh and shell scripts start children of their own; the whole group goes.
void killTree(QProcess& process) {
#ifdef Q_OS_UNIX
  // The negative pid addresses the process group the child was given in runProcess. The test for
  // pid > 0 matters: without a running process the pid is 0, and kill(0, …) would strike this
  // program's own group.
  const qint64 pid = process.processId();
  if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
  process.kill();
  process.waitForFinished(5000);
}

}  // namespace

int programThreads() {
  // CalculiX's solver threads wait for each other by spinning: on a machine
  // whose cores are busy, eight of them took a 1 100-node modal solve from
  // 2 s to 30 s.
  return idleCores();
}

QString programFileName(const QString& name) {
#ifdef Q_OS_WIN
  return name + QStringLiteral(".exe");
#else
  return name;
#endif
}

// For "gmsh" the order is TARVIK_GMSH, the application's own folder, the two /opt folders and last
// the search path. An override that names no executable file is passed over silently.
QString findTool(const QString& name) {
  const QString fromEnv = qEnvironmentVariable(("TARVIK_" + name.toUpper()).toLocal8Bit().constData());
  if (!fromEnv.isEmpty() && isExecutableFile(fromEnv)) return fromEnv;

  QStringList folders;
  if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
  folders << QStringLiteral("/opt/tarvik/bin") << QStringLiteral("/opt/tarvik-dev/bin");
  for (const QString& folder : folders) {
    const QString candidate = QDir(folder).filePath(programFileName(name));
    if (isExecutableFile(candidate)) return candidate;
  }
  return QStandardPaths::findExecutable(name);
}

bool runProcess(const QString& program, const QStringList& arguments, const QString& folder, QString* output,
                int timeoutMs, const std::atomic<bool>* cancel) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = io::programEnvironment();
  const QString threads = QString::number(programThreads());
  env.insert(QStringLiteral("OMP_NUM_THREADS"), threads);
  env.insert(QStringLiteral("CCX_NPROC_EQUATION_SOLVER"), threads);
  process.setProcessEnvironment(env);
#ifdef Q_OS_UNIX
  // Runs in the child before the program itself. Without a group of its own, the group signal in
  // killTree would miss the program's children.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif

  process.start(program, arguments);
  if (!process.waitForStarted(10000)) {
    if (output) *output += program + QStringLiteral(" ließ sich nicht starten\n");
    return false;
  }

  QByteArray collected;
  QElapsedTimer clock;
  // Started only now, so the wait for the start does not count towards `timeoutMs`.
  clock.start();
  bool timedOut = false;
  bool cancelled = false;
  while (process.state() != QProcess::NotRunning) {
    if (cancel && cancel->load()) {
      cancelled = true;
      break;
    }
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // The slice of at most 100 ms bounds how late a cancel is noticed, and reading after each one
    // keeps the collected output within its limit.
    process.waitForFinished(static_cast<int>(std::min<qint64>(left, 100)));
    appendBounded(collected, process.readAll());
  }
  if (timedOut || cancelled) killTree(process);
  appendBounded(collected, process.readAll());
  // Decoded in one piece, because a character of several bytes may be split between two reads.
  if (output) {
    *output += QString::fromLocal8Bit(collected);
    if (timedOut) *output += QStringLiteral("Zeitüberschreitung\n");
    if (cancelled) *output += QStringLiteral("Abgebrochen\n");
  }
  if (timedOut || cancelled) return false;
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString solverName() {
  const QString choice = qEnvironmentVariable("TARVIK_SOLVER").toLower();
  // Either word, in any case, forces the built-in solver; any other value is ignored and the
  // search for ccx decides.
  if (choice == QLatin1String("intern") || choice == QLatin1String("tarvik")) return QStringLiteral("Tarvik");
  if (!findTool(QStringLiteral("ccx")).isEmpty()) return QStringLiteral("CalculiX");
  return QStringLiteral("Tarvik");
}

}  // namespace tvk::sim
