#include "tests/app/UpdateSigning.h"

#include <QCryptographicHash>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecdsa.h>
#include <mbedtls/entropy.h>

#include <stdexcept>

namespace tvk::test {

struct TestSigner::State {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context random;
  mbedtls_ecdsa_context key;
};

TestSigner::TestSigner() : state_(std::make_unique<State>()) {
  mbedtls_entropy_init(&state_->entropy);
  mbedtls_ctr_drbg_init(&state_->random);
  mbedtls_ecdsa_init(&state_->key);
  static const unsigned char kPersonal[] = "tarvik-update-test";
  if (mbedtls_ctr_drbg_seed(&state_->random, mbedtls_entropy_func, &state_->entropy, kPersonal,
                            sizeof kPersonal - 1) != 0 ||
      mbedtls_ecdsa_genkey(&state_->key, MBEDTLS_ECP_DP_SECP256R1, mbedtls_ctr_drbg_random, &state_->random) != 0)
    throw std::runtime_error("test key not generated");
}

TestSigner::~TestSigner() {
  mbedtls_ecdsa_free(&state_->key);
  mbedtls_ctr_drbg_free(&state_->random);
  mbedtls_entropy_free(&state_->entropy);
}

QByteArray TestSigner::publicKey() const {
  unsigned char point[65];
  size_t length = 0;
  if (mbedtls_ecp_point_write_binary(&state_->key.grp, &state_->key.Q, MBEDTLS_ECP_PF_UNCOMPRESSED, &length, point,
                                     sizeof point) != 0 ||
      length != sizeof point)
    throw std::runtime_error("public key not written");
  return QByteArray(reinterpret_cast<const char*>(point) + 1, 64);
}

QByteArray TestSigner::signDer(const QByteArray& data) const {
  const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
  unsigned char der[MBEDTLS_ECDSA_MAX_LEN];
  size_t length = 0;
  if (mbedtls_ecdsa_write_signature(&state_->key, MBEDTLS_MD_SHA256,
                                    reinterpret_cast<const unsigned char*>(digest.constData()), size_t(digest.size()),
                                    der, &length, mbedtls_ctr_drbg_random, &state_->random) != 0)
    throw std::runtime_error("not signed");
  return QByteArray(reinterpret_cast<const char*>(der), int(length));
}

QByteArray TestSigner::signDerHighR(QByteArray& data) const {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const QByteArray der = signDer(data);
    if (quint8(der[3]) == 33) return der;  // der[3] is the length of r
    data += ' ';
  }
  throw std::runtime_error("no signature with a high r");
}

QByteArray TestSigner::signText(const QByteArray& data) const {
  return signDer(data).toBase64() + "\n";
}

}  // namespace tvk::test
