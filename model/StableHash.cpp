#include "model/StableHash.h"

#include "sketch/SketchJson.h"

namespace tvk::model {

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMixA = 0xbf58476d1ce4e5b9ULL;
constexpr std::uint64_t kMixB = 0x94d049bb133111ebULL;

std::uint64_t rotl(std::uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

// Little-endian by construction, so the value does not depend on the host.
std::uint64_t load(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

std::uint64_t scramble(std::uint64_t k) {
  return rotl(k * kMixA, 31) * kMixB;
}

// Full avalanche: every input bit reaches every output bit.
std::uint64_t finish(std::uint64_t x) {
  x ^= x >> 30;
  x *= kMixA;
  x ^= x >> 27;
  x *= kMixB;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t stableHash64(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = kGolden ^ (std::uint64_t(size) * kMixB);
  std::size_t rest = size;
  for (; rest >= 8; rest -= 8, p += 8) {
    h ^= scramble(load(p, 8));
    h = rotl(h, 27) * 5 + 0x52dce729;
  }
  if (rest > 0) h ^= scramble(load(p, rest));
  return finish(h ^ std::uint64_t(size));
}

std::uint64_t sketchContentHash(const tvk::sketch::Sketch& sketch) {
  const QByteArray bytes = tvk::sketch::sketchContentBytes(sketch);
  return stableHash64(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace tvk::model
