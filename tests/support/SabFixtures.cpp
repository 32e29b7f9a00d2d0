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

std::vector<std::int64_t> sabBoxFaces(SabModel& m, const SabXyz& o, const SabXyz& size, bool splineTop) {
  const double x0 = o[0], y0 = o[1], z0 = o[2];
  const double x1 = x0 + size[0], y1 = y0 + size[1], z1 = z0 + size[2];
  // Corners: bottom 0..3 and top 4..7, counter-clockwise seen from above.
  const std::int64_t v[8] = {m.vertex({x0, y0, z0}), m.vertex({x1, y0, z0}), m.vertex({x1, y1, z0}),
                             m.vertex({x0, y1, z0}), m.vertex({x0, y0, z1}), m.vertex({x1, y0, z1}),
                             m.vertex({x1, y1, z1}), m.vertex({x0, y1, z1})};
  std::int64_t bottom[4], top[4], side[4];
  for (int i = 0; i < 4; ++i) {
    bottom[i] = m.lineEdge(v[i], v[(i + 1) % 4]);
    top[i] =
        splineTop ? m.splineLineEdge(v[4 + i], v[4 + (i + 1) % 4]) : m.lineEdge(v[4 + i], v[4 + (i + 1) % 4]);
    side[i] = m.lineEdge(v[i], v[4 + i]);
  }
  std::vector<std::int64_t> faces;
  // The bottom runs clockwise seen from above: its normal points down.
  faces.push_back(m.face(m.plane({x0, y0, z0}, {0, 0, -1}, {1, 0, 0}), false,
                         {{{bottom[3], true}, {bottom[2], true}, {bottom[1], true}, {bottom[0], true}}}));
  const std::int64_t topSurface = splineTop ? m.splineSurface() : m.plane({x0, y0, z1}, {0, 0, 1}, {1, 0, 0});
  faces.push_back(m.face(topSurface, false, {{{top[0]}, {top[1]}, {top[2]}, {top[3]}}}));
  const SabXyz normals[4] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const SabXyz root = {i == 1 || i == 2 ? x1 : x0, i >= 2 ? y1 : y0, z0};
    const SabXyz u = {normals[i][1] == 0 ? 0.0 : -normals[i][1], normals[i][0], 0};
    // Outward: along the bottom edge, up the next corner, back along the top, down.
    faces.push_back(m.face(m.plane(root, normals[i], u), false,
                           {{{bottom[i]}, {side[j]}, {top[i], true}, {side[i], true}}}));
  }
  return faces;
}

std::int64_t sabSolid(SabModel& m, const std::vector<std::int64_t>& faces, std::int64_t transform) {
  return m.body({m.lump({m.shell(faces)})}, transform);
}

std::vector<std::int64_t> sabCylinderFaces(SabModel& m, const SabXyz& c, double radius, double height) {
  const SabXyz top = {c[0], c[1], c[2] + height};
  const std::int64_t vb = m.vertex({c[0] + radius, c[1], c[2]});
  const std::int64_t vt = m.vertex({top[0] + radius, top[1], top[2]});
  const std::int64_t lower = m.edge(vb, vb, m.ellipse(c, {0, 0, 1}, {radius, 0, 0}, 1.0));
  const std::int64_t upper = m.edge(vt, vt, m.ellipse(top, {0, 0, 1}, {radius, 0, 0}, 1.0));
  std::vector<std::int64_t> faces;
  // Like the format's own cylinders: two loops, one circle each, no seam.
  faces.push_back(
      m.face(m.cone(c, {0, 0, 1}, {radius, 0, 0}, 1.0, 0.0, 1.0), false, {{{lower}}, {{upper, true}}}));
  faces.push_back(m.face(m.plane(c, {0, 0, -1}, {1, 0, 0}), false, {{{lower, true}}}));
  faces.push_back(m.face(m.plane(top, {0, 0, 1}, {1, 0, 0}), false, {{{upper}}}));
  return faces;
}

std::vector<std::int64_t> sabSphereFaces(SabModel& m, const SabXyz& centre, double radius) {
  return {m.face(m.sphere(centre, radius, {1, 0, 0}, {0, 0, 1}), false, {})};
}

std::vector<std::int64_t> sabSquareFaces(SabModel& m, const SabXyz& o, double size) {
  const std::int64_t v[4] = {m.vertex(o), m.vertex({o[0] + size, o[1], o[2]}),
                             m.vertex({o[0] + size, o[1] + size, o[2]}), m.vertex({o[0], o[1] + size, o[2]})};
  std::vector<SabCoedge> loop;
  for (int i = 0; i < 4; ++i) loop.push_back({m.lineEdge(v[i], v[(i + 1) % 4])});
  return {m.face(m.plane(o, {0, 0, 1}, {1, 0, 0}), false, {loop})};
}

QByteArray sabManyFaces(int count) {
  SabModel m;
  std::vector<std::int64_t> lumps;
  for (int i = 0; i < count; ++i) {
    const SabXyz origin = {15.0 * (i % 40), 15.0 * (i / 40), 0};
    const auto faces = i % 3 == 2 ? sabCylinderFaces(m, {origin[0] + 5, origin[1] + 5, 0}, 4, 10)
                                  : sabBoxFaces(m, origin, {10, 10, 10}, i % 50 == 49);
    lumps.push_back(m.lump({m.shell(faces)}));
  }
  m.body(lumps);
  return m.write(SabWriter::Magic::Asm8);
}

std::vector<std::pair<QString, QByteArray>> sabHostileBlobs() {
  std::vector<std::pair<QString, QByteArray>> blobs;
  const double origin[3] = {0, 0, 0};
  const double x[3] = {1, 0, 0};
  auto splineEdge = [](std::int64_t knots, int degree) {
    SabWriter w(SabWriter::Magic::Asm4);
    const std::int64_t curve = w.begin("intcurve-curve");
    w.entityHeader().boolean(false).typeName("nurbs").integer(degree).integer(0).integer(knots);
    w.number(0).integer(degree).number(1).integer(degree).recordEnd();
    w.edge(-1, -1, curve);
    return w.finish();
  };
  blobs.emplace_back(QStringLiteral("knots-2-31.sab"), splineEdge(std::int64_t{1} << 31, 3));
  blobs.emplace_back(QStringLiteral("knots-2-31-less-1.sab"), splineEdge((std::int64_t{1} << 31) - 1, 99));

  SabWriter tags(SabWriter::Magic::Acis);
  tags.begin("attrib");
  QByteArray manyTags = tags.finish(false);
  manyTags.append(QByteArray(60000, '\x0f'));
  blobs.emplace_back(QStringLiteral("one-byte-tags.sab"), manyTags);

  const QByteArray sampler = sabEdgeSampler(SabWriter::Magic::Asm8);
  blobs.emplace_back(QStringLiteral("cut.sab"), sampler.left(sampler.size() / 2 + 3));
  blobs.emplace_back(QStringLiteral("tag-24.sab"),
                     sampler.left(200) + QByteArray(1, '\x18') + sampler.mid(200));

  SabWriter w(SabWriter::Magic::Asm8);
  const std::int64_t line = w.straight(origin, x);
  const std::int64_t bad = w.begin("vertex");
  w.entityHeader().pointer(-1).integer(0).pointer(line).recordEnd();
  w.edge(bad, bad, line);
  blobs.emplace_back(QStringLiteral("vertex-on-curve.sab"), w.finish());
  return blobs;
}

}  // namespace tvk::test
