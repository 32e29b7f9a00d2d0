// Read-only measures between and through bodies: the shortest distance of two
// bodies, what a body gained and lost against an older version of it, and the
// properties of a plane section. Each returns a plain record whose `ok` says
// whether it could be measured.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

namespace tvk::model {

struct DistanceResult {
  bool ok = false;
  double distance = 0;  // mm
  gp_Pnt pointA;        // closest point on the first shape
  gp_Pnt pointB;        // closest point on the second shape
};

struct CompareResult {
  bool ok = false;         // all three boolean operations succeeded
  TopoDS_Shape added;      // current minus older: new material
  TopoDS_Shape removed;    // older minus current: material that is gone
  TopoDS_Shape common;     // material in both
  double addedVolume = 0;  // mm³, all four absolute
  double removedVolume = 0;
  double volumeNow = 0;
  double volumeBefore = 0;
};

// u and v run along the plane's own X and Y directions; the moments are
// taken about axes through the centroid.
struct SectionResult {
  bool ok = false;  // a section with area was measured
  TopoDS_Shape section;
  double area = 0;            // mm²
  gp_Pnt2d centroid;          // (u, v) from the plane's origin, mm
  double ix = 0;              // ∫ v² dA, mm⁴
  double iy = 0;              // ∫ u² dA
  double ixy = 0;             // ∫ u·v dA
  double i1 = 0;              // larger principal moment
  double i2 = 0;              // smaller principal moment
  double principalAngle = 0;  // degrees
  double ip = 0;              // polar moment ix + iy
  double wx = 0;              // ix / ey, mm³
  double wy = 0;              // iy / ex
  double ex = 0;              // largest distance of the section from the centroid along X, mm
  double ey = 0;              // … along Y
};

DistanceResult minimumDistance(const TopoDS_Shape& a, const TopoDS_Shape& b);

// Either shape may be a compound of several bodies.
CompareResult compareVersions(const TopoDS_Shape& current, const TopoDS_Shape& older);

// The shape may be a compound; the section then covers all its bodies.
SectionResult sectionProperties(const TopoDS_Shape& shape, const gp_Pln& plane);

}  // namespace tvk::model
