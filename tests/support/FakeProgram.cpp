#include "tests/support/FakeProgram.h"

#include <QFile>

#include <cstdlib>

namespace tvk::test {

namespace {

QStringList lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
  return out;
}

}  // namespace

ScopedPath::ScopedPath(const QString& path) : saved_(qgetenv("PATH")) {
  qputenv("PATH", path.toLocal8Bit());
}

ScopedPath::~ScopedPath() {
  qputenv("PATH", saved_);
}

FakeProgram::FakeProgram(const QString& name, int exitCode, const QByteArray& errorText)
    : path_(dir_.path() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH"))) {
  const QByteArray here = dir_.path().toLocal8Bit();
  QByteArray script = "#!/bin/sh\n: > '" + here + "/args.txt'\n";
  script += "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + here + "/args.txt'; done\n";
  script += "[ -n \"$7\" ] && ls \"$(dirname \"$7\")\" > '" + here + "/listing.txt' 2>/dev/null\n";
  if (!errorText.isEmpty()) script += "printf '%s' '" + errorText + "' >&2\n";
  script += "exit " + QByteArray::number(exitCode) + "\n";
  const QString program = dir_.write(name, script);
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList FakeProgram::arguments() const {
  return lines(dir_.file(QStringLiteral("args.txt")));
}

QStringList FakeProgram::listing() const {
  return lines(dir_.file(QStringLiteral("listing.txt")));
}

bool FakeProgram::ran() const {
  return QFile::exists(dir_.file(QStringLiteral("args.txt")));
}

}  // namespace tvk::test
