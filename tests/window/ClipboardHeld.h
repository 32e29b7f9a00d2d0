// The X server's clipboard is one for every test program that runs beside
// this one: a test that writes and reads it holds it alone while it runs.
#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>

namespace tvk::test {

struct ClipboardHeld {
  QLockFile lock{QDir::temp().filePath(QStringLiteral("tarvik-test-clipboard-") +
                                       qEnvironmentVariable("DISPLAY").remove(QLatin1Char(':')))};
  ClipboardHeld() {
    lock.setStaleLockTime(0);
    lock.lock();
  }
};

}  // namespace tvk::test
