#include "app/startup/GraphicsMode.h"

#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tvk::app {

namespace {

const char kPendingKey[] = "glStartPending";

// This process's decision, for the end of its run. Written once, before any
// worker thread exists.
GraphicsDecision& madeDecision() {
  static GraphicsDecision decision;
  return decision;
}

// The mark holds the process id of the start that set it. A mark whose
// process still runs belongs to an instance started moments before and not
// yet drawing; only one whose process is gone (or an old mark without an id)
// tells of a crash.
bool markOfARunningInstance(const QVariant& mark) {
  bool isNumber = false;
  const qint64 pid = mark.toString().toLongLong(&isNumber);
  if (!isNumber || pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
#ifdef Q_OS_LINUX
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  return comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("tarvik");
#else
  return false;
#endif
}

// Room the shader cache needs at least: its index alone takes 1.3 MB, and the
// shaders of one start a few more.
constexpr unsigned long long kShaderCacheRoom = 16ull << 20;

// The folder Mesa keeps its shader cache in, by its own order of variables.
QString shaderCacheFolder() {
  for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"}) {
    if (!qEnvironmentVariableIsEmpty(name)) return qEnvironmentVariable(name);
  }
  if (qEnvironmentVariableIsEmpty("HOME")) return {};
  return qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
}

// Whether files can be made in the folder, or in the nearest folder above it
// that exists (Mesa makes the missing ones), with room for the cache.
bool roomForShaderCache(QString folder) {
#ifdef Q_OS_UNIX
  for (;;) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0) {
      struct statvfs disk {};
      return S_ISDIR(info.st_mode) && ::access(native.constData(), W_OK | X_OK) == 0 &&
             ::statvfs(native.constData(), &disk) == 0 &&
             static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= kShaderCacheRoom;
    }
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) return false;
    folder = parent;
  }
#else
  Q_UNUSED(folder);
  return true;
#endif
}

bool isEmptyVariable(const char* name) {
  return qEnvironmentVariableIsEmpty(name);
}

// Opened before the application object exists, so the names are given here.
QSettings openSettings() {
  return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QString::fromLatin1(kOrganizationName),
                   QString::fromLatin1(kApplicationName));
}

bool argumentIs(int argc, char** argv, std::initializer_list<const char*> names) {
  for (int i = 1; i < argc; ++i) {
    for (const char* name : names) {
      if (std::strcmp(argv[i], name) == 0) return true;
    }
  }
  return false;
}

QString detectVirtualMachine() {
  return virtualMachineName(readMachineIdentification({QStringLiteral("/sys/class/dmi/id/sys_vendor"),
                                                       QStringLiteral("/sys/class/dmi/id/product_name"),
                                                       QStringLiteral("/sys/class/dmi/id/board_vendor")}));
}

QString softwareReason(const QString& mode, bool pending) {
  if (mode == QLatin1String("software")) return QStringLiteral("Einstellung");
  if (mode == QLatin1String("hardware")) return {};
  if (pending) return QStringLiteral("Absturz beim letzten Start");
  const QString machine = detectVirtualMachine();
  if (!machine.isEmpty()) return QStringLiteral("virtuelle Maschine (%1)").arg(machine);
  return {};
}

// True when the run ends in the parser: it prints its help or version, or
// refuses the command line.
bool parserAnswers(int argc, char** argv) {
  QCommandLineParser parser;
  return !parseArguments(parser, argc, argv) || parser.isSet(QStringLiteral("help")) ||
         parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version"));
}

}  // namespace

void keepShaderCacheOffFullDisk() {
  if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE") ||
      qEnvironmentVariableIsSet("MESA_GLSL_CACHE_DISABLE"))
    return;
  const QString base = shaderCacheFolder();
  if (base.isEmpty()) return;  // Mesa asks the user database; nothing to judge here
  const QString folder = QFileInfo(base).absoluteFilePath();
  // Mesa's own folder below the base, where an earlier start made it.
  const QString own = folder + QStringLiteral("/mesa_shader_cache");
  if (roomForShaderCache(QFileInfo::exists(own) ? own : folder)) return;
  // Both names: Mesa before 22 reads only the older one.
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
  qputenv("MESA_GLSL_CACHE_DISABLE", "true");
}

void preferX11OnWayland() {
  if (qgetenv("XDG_SESSION_TYPE") != "wayland") return;
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsSet("DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "xcb");
}

void useHeadlessPlatform(int argc, char** argv) {
  bool windowless = false;
  for (int i = 1; i < argc; ++i) {
    for (const char* prefix : {"--convert", "--batch", "--render-icon", "--macro"}) {
      if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) windowless = true;
    }
  }
  // Help and version texts, and the parser's refusal of a mistyped command
  // line, are printed before any window exists, so they work over a plain
  // terminal too, however the options are spelt ("-vh", "-?").
  if (parserAnswers(argc, argv)) windowless = true;
  if (windowless && isEmptyVariable("DISPLAY") && isEmptyVariable("WAYLAND_DISPLAY") &&
      isEmptyVariable("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

GraphicsDecision decideGraphicsMode(int argc, char** argv) {
  GraphicsDecision decision;
  if (argumentIs(argc, argv, {"--convert", "--render-icon", "--help", "--version"})) return decision;
  decision.made = true;
  QSettings settings = openSettings();
  const QString mode = qEnvironmentVariableIsSet("TARVIK_GL")
                           ? qEnvironmentVariable("TARVIK_GL")
                           : settings.value(QStringLiteral("gl"), QStringLiteral("auto")).toString();
  decision.previousMark = settings.value(QLatin1String(kPendingKey));
  decision.wasPending = decision.previousMark.toBool() && !markOfARunningInstance(decision.previousMark);
  decision.softwareReason = softwareReason(mode, decision.wasPending);
  if (!decision.softwareReason.isEmpty() && !qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE")) {
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    if (!qEnvironmentVariableIsSet("GALLIUM_DRIVER")) qputenv("GALLIUM_DRIVER", "llvmpipe");
  }
  settings.setValue(QLatin1String(kPendingKey), QCoreApplication::applicationPid());
  settings.sync();
  if (!decision.softwareReason.isEmpty())
    std::fprintf(stderr, "Tarvik: Software-Rendering (Mesa llvmpipe) – %s\n",
                 decision.softwareReason.toUtf8().constData());
  madeDecision() = decision;
  return decision;
}

void settleStartPending(const GraphicsDecision& decision) {
  if (!decision.made) return;
  QSettings settings = openSettings();
  if (decision.previousMark.isValid() && decision.previousMark.toBool()) {
    settings.setValue(QLatin1String(kPendingKey), decision.previousMark);
  } else {
    settings.remove(QLatin1String(kPendingKey));
  }
  settings.sync();
}

void settleStartPendingAtEnd() {
  const GraphicsDecision& decision = madeDecision();
  if (!decision.made) return;
  // Gone once the view drew its first frame; another start's mark is its own.
  bool isNumber = false;
  const qint64 mark = openSettings().value(QLatin1String(kPendingKey)).toString().toLongLong(&isNumber);
  if (!isNumber || mark != QCoreApplication::applicationPid()) return;
  settleStartPending(decision);
}

void endRunNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  settleStartPendingAtEnd();
  ::_exit(status);
}

QString readMachineIdentification(const QStringList& files) {
  QString text;
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    text += QString::fromLatin1(file.readAll()).trimmed() + QLatin1Char(' ');
  }
  return text;
}

QString virtualMachineName(const QString& identification) {
  static const char* const names[] = {"VirtualBox", "innotek",   "VMware", "QEMU",           "KVM",
                                      "Bochs",      "Parallels", "Xen",    "Virtual Machine"};
  for (const char* name : names) {
    const QString candidate = QString::fromLatin1(name);
    if (identification.contains(candidate, Qt::CaseInsensitive)) return candidate;
  }
  return {};
}

}  // namespace tvk::app
