// Colour reduction of animated GIFs: one 256-colour palette chosen by
// popularity from a 15-bit histogram of all frames, and the table that maps
// every 15-bit colour to its nearest palette entry.
#pragma once

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace tvk::app {

// The 15-bit index of an opaque 32-bit pixel: five bits per channel, red
// highest.
inline int gifColorIndex(QRgb pixel) {
  return int(((pixel >> 9) & 0x7C00u) | ((pixel >> 6) & 0x03E0u) | ((pixel >> 3) & 0x001Fu));
}

struct GifPalette {
  std::array<QRgb, 256> colors{};
  // Palette index for each 15-bit colour index.
  std::vector<std::uint8_t> nearest;
};

class GifHistogram {
 public:
  GifHistogram();
  // Counts every second pixel of every second row of a 32-bit RGB image.
  void add(const QImage& frame);
  // The most frequent colours (the first always, the rest while counted),
  // filled up with black; every colour maps to the entry nearest to it with
  // red, green and blue weighted 2, 4 and 3.
  GifPalette palette() const;

 private:
  std::vector<std::uint32_t> counts_;
};

}  // namespace tvk::app
