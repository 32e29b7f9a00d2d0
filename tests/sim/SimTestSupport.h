// Helpers shared by the simulation tests: environment variables set for a
// scope, and small executable scripts.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace tvk::test {

// Sets (or, with nullopt, removes) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    if (had_) saved_ = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

// Writes a /bin/sh script into the folder, executable, and returns its path.
inline QString shellScript(const TempDir& dir, const QString& name, const QByteArray& body) {
  const QString path = dir.write(name, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
  return path;
}

// A script that runs the installed ccx with one thread, for TARVIK_CCX; empty
// when ccx is not installed. The run hands ccx the machine's full thread
// count, whose threads spin beside the other tests of a busy machine and
// slow a small solve twentyfold.
inline QString singleThreadCcx(const TempDir& dir) {
  const QString ccx = QStandardPaths::findExecutable(QStringLiteral("ccx"));
  if (ccx.isEmpty()) return {};
  return shellScript(dir, QStringLiteral("ccx1"),
                     "OMP_NUM_THREADS=1 CCX_NPROC_EQUATION_SOLVER=1 exec '" + ccx.toUtf8() + "' \"$@\"\n");
}

}  // namespace tvk::test
