// The straight lines in a sketch, for the features that follow sketch lines
// (frames and pipes).
#pragma once

#include <gp_Pnt.hxx>
#include <vector>

namespace tvk::model {

struct BuildState;
struct SketchEntry;

struct LineSegment {
  gp_Pnt start;  // world coordinates, mm
  gp_Pnt end;
};

// Every non-construction line of the sketch in entity order, placed on its plane.
std::vector<LineSegment> sketchLineSegments(const SketchEntry& entry);

// The distance within which two line ends count as one point: a millionth of
// the model's size, at least 1e-6 mm.
double lineJoinTolerance(const BuildState& state);

}  // namespace tvk::model
