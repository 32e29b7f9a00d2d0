// The classic bottom-left rule as a yardstick for the nesting packer: the
// same items in the same order (largest bounding rectangle first), the same
// footprints with the gap and the same permission to turn, but each item goes
// to the lowest, then leftmost position on the first open sheet where its
// footprint overlaps no placed one and stays inside the sheet; otherwise onto
// a new sheet. Shares nothing with the product's packer but the outlines.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/manufacturing/Nesting.h"

namespace tvk::test {

struct BottomLeftResult {
  struct Footprint {
    int part = 0;
    int sheet = 0;
    double x = 0, y = 0, w = 0, h = 0;  // with the gap
  };
  std::vector<Footprint> placed;
  int sheets = 0;
  int tooLarge = 0;
  double utilisation = 0;
};

namespace bottomleft {

constexpr double kTol = 1e-9;

// Sides of the outline's minimum-area rectangle, the longer first. One side
// of that rectangle lies along an edge of the convex hull, whose edges join
// outline points: every direction between two points is tried (slow, and
// independent of the product's hull).
inline std::pair<double, double> minimumRectangle(const app::Polygon2& outline) {
  double bestArea = std::numeric_limits<double>::max();
  std::pair<double, double> best{0, 0};
  const std::size_t n = outline.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const double a = std::atan2(outline[j].y - outline[i].y, outline[j].x - outline[i].x);
      const double c = std::cos(a), s = std::sin(a);
      double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
      for (const drawing::P2& p : outline) {
        const double u = p.x * c + p.y * s, v = -p.x * s + p.y * c;
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
      }
      const double area = (u1 - u0) * (v1 - v0);
      if (area < bestArea - 1e-6) {
        bestArea = area;
        best = {std::max(u1 - u0, v1 - v0), std::min(u1 - u0, v1 - v0)};
      }
    }
  return best;
}

struct Rect {
  double x, y, w, h;
};

// The lowest, then leftmost free position of a w × h footprint on the sheet.
inline std::optional<std::pair<double, double>> lowestLeftmost(const std::vector<Rect>& placed, double sheetW,
                                                               double sheetH, double w, double h) {
  std::vector<double> ys{0};
  for (const Rect& r : placed) ys.push_back(r.y + r.h);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::pair<double, double>> band;
  for (const double y : ys) {
    if (y + h > sheetH + kTol) break;
    band.clear();
    for (const Rect& r : placed)
      if (r.y < y + h - kTol && r.y + r.h > y + kTol) band.push_back({r.x, r.x + r.w});
    std::sort(band.begin(), band.end());
    // The leftmost gap wide enough starts at 0 or at a right edge.
    double x = 0;
    for (const auto& [left, right] : band) {
      if (left >= x + w - kTol) break;
      x = std::max(x, right);
    }
    if (x + w <= sheetW + kTol) return std::make_pair(x, y);
  }
  return std::nullopt;
}

}  // namespace bottomleft

inline BottomLeftResult bottomLeftNest(const std::vector<app::FlatPart>& parts, double width, double height,
                                       double gap, bool allowTurn) {
  struct Item {
    int part;
    double w, h, area;
  };
  std::vector<Item> items;
  for (int i = 0; i < int(parts.size()); ++i) {
    const app::FlatPart& part = parts[std::size_t(i)];
    if (part.outlines.empty() || part.outlines.front().size() < 3) continue;
    const auto [w, h] = bottomleft::minimumRectangle(part.outlines.front());
    for (int c = 0; c < part.count; ++c) items.push_back({i, w, h, app::polygonArea(part)});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.w * a.h > b.w * b.h; });

  BottomLeftResult result;
  const double sheetW = width + gap, sheetH = height + gap;
  std::vector<std::vector<bottomleft::Rect>> sheets;
  std::vector<double> freeArea;
  double placedArea = 0;
  for (const Item& item : items) {
    const double fw = item.w + gap, fh = item.h + gap;
    const bool upright = fw <= sheetW + bottomleft::kTol && fh <= sheetH + bottomleft::kTol;
    const bool turned = allowTurn && fh <= sheetW + bottomleft::kTol && fw <= sheetH + bottomleft::kTol;
    if (!upright && !turned) {
      ++result.tooLarge;
      continue;
    }
    std::optional<BottomLeftResult::Footprint> spot;
    for (int g = 0; g <= int(sheets.size()) && !spot; ++g) {
      if (g == int(sheets.size())) {
        sheets.emplace_back();
        freeArea.push_back(sheetW * sheetH);
      }
      if (freeArea[std::size_t(g)] + bottomleft::kTol < fw * fh) continue;
      for (const bool turn : {false, true}) {
        if (turn ? !turned : !upright) continue;
        const double w = turn ? fh : fw, h = turn ? fw : fh;
        const auto at = bottomleft::lowestLeftmost(sheets[std::size_t(g)], sheetW, sheetH, w, h);
        if (at && (!spot || at->second < spot->y - bottomleft::kTol ||
                   (at->second <= spot->y + bottomleft::kTol && at->first < spot->x - bottomleft::kTol)))
          spot = BottomLeftResult::Footprint{item.part, g, at->first, at->second, w, h};
      }
    }
    sheets[std::size_t(spot->sheet)].push_back({spot->x, spot->y, spot->w, spot->h});
    freeArea[std::size_t(spot->sheet)] -= spot->w * spot->h;
    result.placed.push_back(*spot);
    placedArea += item.area;
  }
  result.sheets = int(sheets.size());
  result.utilisation = sheets.empty() ? 0 : placedArea / (double(sheets.size()) * width * height);
  return result;
}

}  // namespace tvk::test
