// Sizes of the metric fasteners offered as standard parts: socket head cap
// screw, hexagon head screw, countersunk screw, hexagon nut and plain washer.
#pragma once

#include <QString>
#include <vector>

namespace tvk::model {

// One size; lengths in mm.
struct StandardPartSize {
  double nominal;          // d
  double pitch;            // P
  double headDiameter;     // dk, socket head cap screw
  double socketWidth;      // s, socket head cap screw
  double socketDepth;      // t, socket head cap screw (also the countersunk screw's socket)
  double hexWidth;         // s, hexagon head and nut
  double hexHeight;        // k, hexagon head
  double csHeadDiameter;   // dk, countersunk screw; 0 where there is none
  double csHeadHeight;     // k, countersunk screw
  double csSocketWidth;    // s, countersunk screw
  double nutHeight;        // m
  double washerInner;      // d1
  double washerOuter;      // d2
  double washerThickness;  // h
};

// M3 to M24 in ascending order.
const std::vector<StandardPartSize>& standardPartSizes();

// The display name of a standard key ("iso4762" → "ISO 4762"); empty for a
// key that names none.
QString standardDisplayName(const QString& key);

}  // namespace tvk::model
