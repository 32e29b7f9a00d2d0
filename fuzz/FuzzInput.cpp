#include "fuzz/FuzzInput.h"

#include "io/WriteFailure.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <OSD.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

namespace tvk::fuzz {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString asFile(const QByteArray& bytes, const QString& name) {
  static QTemporaryDir scratch;
  const QString path = QDir(scratch.path()).filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  return path;
}

void initOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  OSD::SetSignal(false);
  io::reportOversizeWritesAsErrors();
  static int argc = 1;
  static char name[] = "tarvik-fuzz";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QCoreApplication> app(new QCoreApplication(argc, argv));
  Message::DefaultMessenger()->ChangePrinters().Clear();
  std::cout.setstate(std::ios_base::badbit);
}

}  // namespace tvk::fuzz
