#include "app/platform/ProgramLauncher.h"

#include <QProcess>

namespace tvk::app::platform {

namespace {

ProgramLauncher& replacement() {
  static ProgramLauncher launcher;
  return launcher;
}

}  // namespace

bool startDetached(const QString& program, const QStringList& arguments) {
  if (replacement()) return replacement()(program, arguments);
  return QProcess::startDetached(program, arguments);
}

void setProgramLauncher(ProgramLauncher launcher) {
  replacement() = std::move(launcher);
}

}  // namespace tvk::app::platform
