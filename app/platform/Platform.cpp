#include "app/platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tvk::app::platform {

namespace {

// The running program file as the operating system knows it; this works before
// the application object exists.
QString programFile() {
#ifdef Q_OS_WIN
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  return QString::fromWCharArray(buffer.data(), int(length));
#else
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

QString findPortableRoot() {
  const QString program = programFile();
  if (program.isEmpty()) return {};
  const QDir folder = QFileInfo(program).absoluteDir();
  if (!QFileInfo::exists(folder.filePath(QStringLiteral("portable.txt")))) return {};
  const QString root = folder.filePath(QStringLiteral("Tarvik-Daten"));
  if (!QDir().mkpath(root)) return {};
  if (!QFileInfo(root).isWritable()) return {};
  return root;
}

const QString& rootOnce() {
  static const QString root = findPortableRoot();
  return root;
}

}  // namespace

QString portableRoot() {
  return rootOnce();
}

void detectPortableRoot() {
  rootOnce();
}

void initSettingsLocation() {
  const QString root = portableRoot();
  if (root.isEmpty()) return;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);
}

QString dataFolder() {
  QString folder = portableRoot();
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(folder);
  return folder;
}

QString scratchFolder() {
  const QString root = portableRoot();
  const QString folder = root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                        : QDir(root).filePath(QStringLiteral("Zwischenspeicher"));
  QDir().mkpath(folder);
  return folder;
}

bool compactMode() {
  // qEnvironmentVariableIntValue reads a word, and an unset variable, as 0.
  return qEnvironmentVariableIntValue("TARVIK_COMPACT") != 0;
}

QString deviceName() {
  return QSysInfo::machineHostName();
}

}  // namespace tvk::app::platform
