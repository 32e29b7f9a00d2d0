// The signature of the version list: a DER-encoded ECDSA signature on P-256
// over the SHA-256 of the list's bytes, checked with Mbed TLS.
#include "app/platform/AppUpdate.h"

#include <QCryptographicHash>

#include <mbedtls/bignum.h>
#include <mbedtls/ecdsa.h>
#include <mbedtls/ecp.h>

namespace tvk::app::appupdate {

namespace {

constexpr int kCoordinateBytes = 32;

// The maker's key; its private half signs the lists and is kept off this
// repository (see the README's developer section).
constexpr unsigned char kListKey[64] = {
    0x2c, 0x5c, 0xda, 0x7f, 0x05, 0xe8, 0x82, 0x3c, 0x87, 0xeb, 0x06, 0x6e, 0x51, 0xec, 0xa2, 0x69,
    0x6c, 0xff, 0x3b, 0xc3, 0xf7, 0xc0, 0xe1, 0x82, 0x0e, 0x05, 0xdc, 0x12, 0xf9, 0xca, 0xcf, 0x18,
    0x70, 0x7c, 0x8c, 0xe0, 0x0a, 0x41, 0xfa, 0xd9, 0xac, 0x84, 0xe4, 0xbc, 0x91, 0xa0, 0x10, 0xaa,
    0x22, 0x8e, 0xab, 0x83, 0x36, 0x8c, 0xad, 0x62, 0x2f, 0x4d, 0xcf, 0x7f, 0x2e, 0x92, 0xb2, 0x4f};

// The one verification the updater needs: r‖s and x‖y of 64 bytes each over a
// digest. True only when Mbed TLS accepts the signature; a key that is not a
// point of the curve fails too.
bool ecdsaP256Verify(const QByteArray& rs, const QByteArray& xy, const QByteArray& digest) {
  if (rs.size() != 2 * kCoordinateBytes || xy.size() != 2 * kCoordinateBytes || digest.isEmpty())
    return false;
  mbedtls_ecp_group group;
  mbedtls_ecp_point key;
  mbedtls_mpi r;
  mbedtls_mpi s;
  mbedtls_ecp_group_init(&group);
  mbedtls_ecp_point_init(&key);
  mbedtls_mpi_init(&r);
  mbedtls_mpi_init(&s);
  const QByteArray point = QByteArray(1, '\x04') + xy;
  const auto* bytes = reinterpret_cast<const unsigned char*>(rs.constData());
  bool valid =
      mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1) == 0 &&
      mbedtls_ecp_point_read_binary(&group, &key, reinterpret_cast<const unsigned char*>(point.constData()),
                                    size_t(point.size())) == 0 &&
      mbedtls_ecp_check_pubkey(&group, &key) == 0 &&
      mbedtls_mpi_read_binary(&r, bytes, kCoordinateBytes) == 0 &&
      mbedtls_mpi_read_binary(&s, bytes + kCoordinateBytes, kCoordinateBytes) == 0;
  if (valid)
    valid = mbedtls_ecdsa_verify(&group, reinterpret_cast<const unsigned char*>(digest.constData()),
                                 size_t(digest.size()), &key, &r, &s) == 0;
  mbedtls_mpi_free(&s);
  mbedtls_mpi_free(&r);
  mbedtls_ecp_point_free(&key);
  mbedtls_ecp_group_free(&group);
  return valid;
}

QByteArray& keyOverride() {
  static QByteArray key;
  return key;
}

}  // namespace

QByteArray listSigningKey() {
  if (!keyOverride().isEmpty()) return keyOverride();
  return QByteArray(reinterpret_cast<const char*>(kListKey), int(sizeof kListKey));
}

void setListKeyOverride(const QByteArray& key) {
  keyOverride() = key;
}

bool readDerInteger(const QByteArray& der, int& position, QByteArray& value) {
  if (position < 0 || der.size() - position < 2) return false;
  if (quint8(der[position]) != 0x02) return false;
  const int length = quint8(der[position + 1]);
  if (length < 1 || length > kCoordinateBytes + 1 || der.size() - position - 2 < length) return false;
  QByteArray content = der.mid(position + 2, length);
  position += 2 + length;
  if (quint8(content[0]) & 0x80) return false;  // negative
  if (length == kCoordinateBytes + 1) {
    if (content[0] != '\0') return false;
    content.remove(0, 1);
  }
  value = QByteArray(kCoordinateBytes - content.size(), '\0') + content;
  return true;
}

QByteArray derToRawSignature(const QByteArray& der) {
  if (der.size() < 8 || der.size() > 72) return {};
  if (quint8(der[0]) != 0x30 || quint8(der[1]) != der.size() - 2) return {};
  int position = 2;
  QByteArray r;
  QByteArray s;
  if (!readDerInteger(der, position, r) || !readDerInteger(der, position, s)) return {};
  if (position != der.size()) return {};
  return r + s;
}

bool verifyListSignature(const QByteArray& list, const QByteArray& signatureText,
                         const QByteArray& publicKey) {
  const QByteArray text = signatureText.trimmed();
  if (text.isEmpty()) return false;
  const auto decoded = QByteArray::fromBase64Encoding(
      text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  const QByteArray rs = derToRawSignature(*decoded);
  if (rs.size() != 2 * kCoordinateBytes) return false;
  const QByteArray key = publicKey.isEmpty() ? listSigningKey() : publicKey;
  if (key.size() != 2 * kCoordinateBytes) return false;
  return ecdsaP256Verify(rs, key, QCryptographicHash::hash(list, QCryptographicHash::Sha256));
}

}  // namespace tvk::app::appupdate
