// The updater's version list and its signature, fetched from the network:
// the first line of the input is the signature's Base64 text, the rest the
// list. The signature is checked against the maker's key, and the list is
// read whatever the check says (a forged list must not harm the reader
// either).
#include "fuzz/FuzzInput.h"

#include "app/platform/AppUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QByteArray bytes = tvk::fuzz::bytesOf(data, size);
  const qsizetype lineEnd = bytes.indexOf('\n');
  const QByteArray signature = lineEnd < 0 ? bytes : bytes.left(lineEnd);
  const QByteArray list = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
  (void)tvk::app::appupdate::verifyListSignature(list, signature);
  (void)tvk::app::appupdate::derToRawSignature(QByteArray::fromBase64(signature));
  for (const bool portable : {false, true}) {
    const tvk::app::appupdate::Release release = tvk::app::appupdate::readRelease(list, portable);
    (void)tvk::app::appupdate::isNewerVersion(release.version, QStringLiteral("1.0.0"));
  }
  return 0;
}
