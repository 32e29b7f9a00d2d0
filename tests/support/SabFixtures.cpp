#include "tests/support/SabFixtures.h"

#include <cmath>

namespace tvk::test {

QByteArray sabEdgeSampler(SabWriter::Magic magic) {
  SabWriter w(magic);
  const double z[3] = {0, 0, 1};
  const double x[3] = {1, 0, 0};
  auto vertexAt = [&](double px, double py) { return w.vertex(w.point(px, py, 0)); };

  const double lineRoot[3] = {0, 0, 0};
  const std::int64_t line = w.straight(lineRoot, x);
  w.edge(vertexAt(0, 0), vertexAt(8, 0), line);
  const double reversedRoot[3] = {12, 0, 0};
  const std::int64_t reversedLine = w.straight(reversedRoot, x);
  w.edge(vertexAt(20, 0), vertexAt(12, 0), reversedLine, true);

  const double circleCentre[3] = {28, 0, 0};
  const double major4[3] = {4, 0, 0};
  w.edge(vertexAt(32, 0), vertexAt(24, 0), w.ellipse(circleCentre, z, major4, 1.0));
  const double flatCentre[3] = {40, 0, 0};
  w.edge(vertexAt(44, 0), vertexAt(36, 0), w.ellipse(flatCentre, z, major4, 0.5));
  // Ratio 2: the major axis (4) runs along z × (2, 0, 0), that is along y.
  const double tallCentre[3] = {52, 0, 0};
  const double major2[3] = {2, 0, 0};
  w.edge(vertexAt(54, 0), vertexAt(52, 4), w.ellipse(tallCentre, z, major2, 2.0));

  const std::int64_t nubs = w.intcurve(false, 3, {0, 1}, {3, 3}, {60, 0, 0, 62, 4, 0, 66, 4, 0, 68, 0, 0});
  w.edge(vertexAt(60, 0), vertexAt(68, 0), nubs);

  const double fullCentre[3] = {80, 0, 0};
  w.edge(vertexAt(84, 0), -1, w.ellipse(fullCentre, z, major4, 1.0));

  const double offCentre[3] = {92, 0, 0};
  w.edge(vertexAt(96.01, 0), vertexAt(87.99, 0), w.ellipse(offCentre, z, major4, 1.0));

  const double s = std::sqrt(0.5);
  const std::int64_t nurbs =
      w.intcurve(false, 2, {0, 1}, {2, 2}, {108, 0, 0, 108, 4, 0, 104, 4, 0}, {1, s, 1});
  w.edge(vertexAt(108, 0), vertexAt(104, 4), nurbs);
  return w.finish();
}

}  // namespace tvk::test
