// A 64-bit hash of bytes that gives the same value in every run and on every
// platform, for keys that cached results are found by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk::sketch {
class Sketch;
}

namespace tvk::model {

std::uint64_t stableHash64(const void* data, std::size_t size);
// Of the sketch's stored content (sketchContentBytes).
std::uint64_t sketchContentHash(const tvk::sketch::Sketch& sketch);

}  // namespace tvk::model
