// Outside programs for tests: a stand-in put first on the search path, or a
// search path without the program.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tvk::test {

// Sets PATH for as long as it lives.
class ScopedPath {
 public:
  explicit ScopedPath(const QString& path);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  QByteArray saved_;
};

// A shell script named `name`, first on PATH for as long as it lives, that
// records its arguments one per line, lists the folder of its seventh
// argument (where ffmpeg reads its frames), prints `errorText` to standard
// error and exits with `exitCode`.
class FakeProgram {
 public:
  FakeProgram(const QString& name, int exitCode, const QByteArray& errorText = {});
  QStringList arguments() const;
  // The file names in the folder of the seventh argument, as the program saw them.
  QStringList listing() const;
  bool ran() const;

 private:
  TempDir dir_;
  ScopedPath path_;
};

}  // namespace tvk::test
