// Runs the program as a user would from a shell: a process of its own, no
// display at all, its own settings folder, and the exit code and both output
// streams for the test to judge.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tvk::test {

struct TarvikRun {
  int code = -1;  // -1 when the process did not finish normally
  QString out;
  QString err;
  // The standard output split into lines, without the empty rest after the last line end.
  QStringList outLines() const;
};

struct TarvikCall {
  QStringList args;
  QString workDir;     // empty: the test's own
  QString configHome;  // XDG_CONFIG_HOME of the run; empty: the test's
  QStringList env;     // extra NAME=value entries
  QString program;     // empty: the program under test
  // Limits of the run's address space and of the files it writes (bytes); 0: none.
  qint64 addressSpaceLimit = 0;
  qint64 fileSizeLimit = 0;
};

TarvikRun runTarvik(const TarvikCall& call);
// The largest resident size (KiB) any finished run of this test program reached.
long peakChildKilobytes();
TarvikRun runTarvik(const QStringList& args, const QString& workDir = {});
// A run with its window on this test's X server (software GL), working and
// keeping its settings ("config") in the folder home; env adds NAME=value entries.
TarvikRun runWithWindow(const QString& home, const QStringList& args, const QStringList& env = {});

// Settings the program wrote below a settings folder given as configHome.
QString settingsFile(const QString& configHome);

// The arguments of `unshare` that run the shell script as root of a user
// namespace with a mount namespace of its own (for a small file system of the
// test's own); the script's $1, $2 … are the arguments that follow.
QStringList ownMountNamespace(const QString& script);

}  // namespace tvk::test
