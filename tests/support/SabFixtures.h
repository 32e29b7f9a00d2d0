// Whole SAB blobs for the fixture set, the fuzz seeds and the view test.
#pragma once

#include "tests/support/SabModel.h"
#include "tests/support/SabWriter.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tvk::test {

// Edges of every kind side by side along x, each with its vertices: a line, the
// same line's edge of sense True, a half circle, half ellipses of ratio 0.5
// and 2, a cubic "nubs" curve, a full circle without vertices, a half circle
// whose vertices lie 0.01 off it and a rational quarter circle.
QByteArray sabEdgeSampler(SabWriter::Magic magic);

// Small blobs that must end in a clean German error: a B-spline announcing
// 2^31 knots, one announcing 2^31 - 1 with a degree above the kernel's
// maximum, tens of thousands of one-byte tags, a sampler cut in the middle of
// a value, an unknown tag, and an edge on a vertex whose point is a curve.
std::vector<std::pair<QString, QByteArray>> sabHostileBlobs();

// The faces of a box [o, o + size] with outward normals: plane faces on
// straight edges; with splineTop its top face lies on a spline surface and is
// bounded by straight intcurve edges. Returns the face records (bottom, top,
// then the sides) for a shell.
std::vector<std::int64_t> sabBoxFaces(SabModel& model, const SabXyz& origin, const SabXyz& size,
                                      bool splineTop = false);
// A body of one lump and one shell of the faces.
std::int64_t sabSolid(SabModel& model, const std::vector<std::int64_t>& faces, std::int64_t transform = -1);
// A cylinder on the z axis through centre: a cone record of sine 0 between two
// circular edges and two plane caps.
std::vector<std::int64_t> sabCylinderFaces(SabModel& model, const SabXyz& centre, double radius,
                                           double height);
// A whole sphere: one face without loops.
std::vector<std::int64_t> sabSphereFaces(SabModel& model, const SabXyz& centre, double radius);
// A planar square sheet in z = 0 (one face, a body without a solid's volume).
std::vector<std::int64_t> sabSquareFaces(SabModel& model, const SabXyz& origin, double size);
// One body of count solids side by side (one lump each): boxes, every third
// one a cylinder instead and every fiftieth box with a spline top; 2000 give
// about 10 000 faces.
QByteArray sabManyFaces(int count);

}  // namespace tvk::test
