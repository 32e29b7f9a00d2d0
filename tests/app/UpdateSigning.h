// P-256 key pairs made in the test for signing version lists, with Mbed TLS's
// own signature encoder, so that the program's DER reader is checked against
// an encoder nobody here wrote. No key of the program is involved.
#pragma once

#include <QByteArray>

#include <memory>

namespace tvk::test {

class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  // x‖y, 64 bytes.
  QByteArray publicKey() const;
  // DER over the SHA-256 of the data (deterministic, RFC 6979).
  QByteArray signDer(const QByteArray& data) const;
  // Appends spaces to the data until its signature's r has the top bit set,
  // which DER writes in 33 bytes with a leading zero.
  QByteArray signDerHighR(QByteArray& data) const;
  // As served in the ".sig" file: Base64 with a closing line break.
  QByteArray signText(const QByteArray& data) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tvk::test
