// The sketch a feature parameter names and the straight lines in it, for the
// features that follow sketch lines (frames and pipes).
#pragma once

#include <QString>
#include <gp_Pnt.hxx>
#include <vector>

namespace tvk::model {

struct BuildState;
struct ExecContext;
struct SketchEntry;

struct LineSegment {
  gp_Pnt start;  // world coordinates, mm
  gp_Pnt end;
};

// The built sketch whose feature id the parameter's object holds under "id".
// Throws FeatureError with `message` when the state has no such sketch.
const SketchEntry& resolveSketchRef(const ExecContext& ctx, const QString& key, const char* message);

// Every non-construction line of the sketch in entity order, placed on its plane.
std::vector<LineSegment> sketchLineSegments(const SketchEntry& entry);

// The distance within which two line ends count as one point: a millionth of
// the model's size, at least 1e-6 mm.
double lineJoinTolerance(const BuildState& state);

}  // namespace tvk::model
