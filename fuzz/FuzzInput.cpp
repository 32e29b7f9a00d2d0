#include "fuzz/FuzzInput.h"

#include "io/IgesFormat.h"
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TVK_FUZZ_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVK_FUZZ_SANITIZED 1
#endif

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
  // Under the sanitizers their handlers catch a fault, report it and leave
  // the input behind as a reproducer; the kernel's handler in their place
  // would turn the fault into an exception the readers swallow. The replays
  // of the program's own builds handle faults as the program does.
#if !defined(TVK_FUZZ_SANITIZED)
  OSD::SetSignal(false);
#endif
  io::reportOversizeWritesAsErrors();
  io::registerLinkedIgesFormat();
  static int argc = 1;
  static char name[] = "tarvik-fuzz";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QCoreApplication> app(new QCoreApplication(argc, argv));
  Message::DefaultMessenger()->ChangePrinters().Clear();
  std::cout.setstate(std::ios_base::badbit);
}

}  // namespace tvk::fuzz
