#include "app/view/GifPalette.h"

#include <algorithm>
#include <numeric>

namespace tvk::app {

namespace {

constexpr int kColorCount = 32768;

// A 5-bit channel spread over 0 … 255.
int expand(int channel) {
  return channel * 255 / 31;
}

QRgb expandedColor(int index) {
  return qRgb(expand((index >> 10) & 31), expand((index >> 5) & 31), expand(index & 31));
}

int weightedDistance(QRgb a, QRgb b) {
  const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

}  // namespace

GifHistogram::GifHistogram() : counts_(kColorCount, 0) {}

void GifHistogram::add(const QImage& frame) {
  for (int y = 0; y < frame.height(); y += 2) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); x += 2) ++counts_[gifColorIndex(row[x])];
  }
}

GifPalette GifHistogram::palette() const {
  std::vector<int> order(kColorCount);
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + 256, order.end(),
                    [&](int a, int b) { return counts_[a] > counts_[b]; });

  GifPalette result;
  result.colors.fill(qRgb(0, 0, 0));
  int used = 0;
  for (int k = 0; k < 256; ++k) {
    if (counts_[order[k]] == 0 && used > 0) break;
    result.colors[used++] = expandedColor(order[k]);
  }

  // Equal entries never beat the first of them (the lower index wins a tie),
  // so only first occurrences are candidates; this drops the black filling.
  std::vector<int> candidates;
  for (int k = 0; k < 256; ++k) {
    const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                  [&](int c) { return result.colors[c] == result.colors[k]; });
    if (!seen) candidates.push_back(k);
  }
  result.nearest.resize(kColorCount);
  for (int j = 0; j < kColorCount; ++j) {
    const QRgb color = expandedColor(j);
    int best = candidates.front();
    int bestDistance = weightedDistance(color, result.colors[best]);
    for (int k : candidates) {
      const int d = weightedDistance(color, result.colors[k]);
      if (d < bestDistance) bestDistance = d, best = k;
    }
    result.nearest[j] = std::uint8_t(best);
  }
  return result;
}

}  // namespace tvk::app
