// Geometry of an external involute spur gear made with a standard basic rack:
// its radii and tooth thickness, the undercut limit, the angular thickness of
// a tooth at any radius and the closed outline of the whole gear. Pure
// arithmetic; validating the inputs is left to the callers.
#pragma once

#include <vector>

#include "sketch/Vec2.h"

namespace tvk::model {

struct GearParams {
  double module = 0;         // m in mm
  int teeth = 0;             // z
  double pressureAngle = 0;  // α in degrees
  double shift = 0;          // profile shift coefficient x
  double addendum = 1.0;     // addendum coefficient of the basic rack
  double dedendum = 1.25;    // dedendum coefficient of the basic rack
};

struct GearDimensions {
  double pitchRadius = 0;     // z·m/2
  double baseRadius = 0;      // of the involute, pitch radius · cos α
  double tipRadius = 0;       // outside radius
  double rootRadius = 0;      // radius at the bottom of the tooth spaces
  double pitch = 0;           // circular pitch π·m
  double toothThickness = 0;  // on the pitch circle
  bool undercut = false;      // the cutter would undercut the tooth roots
  double minShift = 0;        // smallest profile shift free of undercut
};

// One piece of a gear outline, the gear's axis at the origin.
struct GearSegment {
  enum Kind { Flank = 0, Arc = 1, Line = 2 };
  int kind = Flank;
  // A flank runs through all its points, an arc through start, a point on it
  // and end, a line from start to end.
  std::vector<tvk::sketch::Vec2> points;
};

GearDimensions gearGeometry(const GearParams& p);

// Half the angle a tooth subtends at the radius, in radians; inside the base
// circle the involute's own angle counts as 0.
double gearToothAngleAt(const GearParams& p, double radius);

// The closed counter-clockwise outline of all teeth, tooth 0 centred on +x;
// `count` steps along each flank (at least 1). Empty when no outline exists:
// fewer than 3 teeth, no module, no root circle or pointed teeth.
std::vector<GearSegment> gearToothProfile(const GearParams& p, int count);

// The names the gear feature knows these records by.
using GearGeometry = GearDimensions;
using ToothSegment = GearSegment;

// Centre distance of two gears of one module without profile shift in sum.
double gearCentreDistance(double module, int teeth1, int teeth2);

}  // namespace tvk::model
