// Helpers shared by the simulation tests: environment variables set for a
// scope, and small executable scripts.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace tvk::test {

// Sets (or, with nullopt, removes) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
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

}  // namespace tvk::test
