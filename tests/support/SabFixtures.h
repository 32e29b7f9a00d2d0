// Whole SAB blobs for the fixture set, the fuzz seeds and the view test.
#pragma once

#include "tests/support/SabWriter.h"

#include <QByteArray>

namespace tvk::test {

// Edges of every kind side by side along x, each with its vertices: a line, the
// same line's edge of sense True, a half circle, half ellipses of ratio 0.5
// and 2, a cubic "nubs" curve, a full circle without vertices, a half circle
// whose vertices lie 0.01 off it and a rational quarter circle.
QByteArray sabEdgeSampler(SabWriter::Magic magic);

}  // namespace tvk::test
