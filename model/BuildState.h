// The model as it grows while the features of a document are built in order:
// bodies, placed sketch and datum planes, datum axes, solved sketches, the tool
// shapes of combining features and the hole and thread marks.
#pragma once

#include <QJsonObject>
#include <QString>
#include <TopoDS_Shape.hxx>
#include <cstdint>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <map>
#include <vector>

#include "model/Appearance.h"
#include "model/SharedMap.h"

namespace tvk::sketch {
class Sketch;
}

namespace tvk::model {

// One flange built on a sheet-metal body, kept for unfolding.
struct SheetFlange {
  gp_Pnt start;      // point of the flange edge at its first parameter
  gp_Dir direction;  // along the edge
  gp_Dir outward;    // in which the flange leaves the plate
  double edgeLength = 0;
  double angle = 0;  // bend angle in radians
  double flatLength = 0;
  bool onBase = false;  // the edge lies on one of the plate's large faces
};

struct Body {
  int id = 0;    // feature id × 100 + n
  QString name;  // given while building; the document may show a user name instead
  TopoDS_Shape shape;
  int owner = 0;  // feature that created the body; never changes
  bool isSheet = false;
  double thickness = 0;
  double bendRadius = 0;
  double kFactor = 0.44;
  gp_Ax3 basePlane;  // world frame unless a sheet-metal base sets it
  std::vector<SheetFlange> flanges;
  QJsonObject info;  // "kind" and data read by cut lists, flat patterns, nesting and costs
  // The appearance a component body brings from its file, so that a part
  // keeps its material in an assembly without the assembly storing a copy;
  // the default for the bodies of features. An entry of the document wins.
  Appearance source;
};

// A solved sketch placed on its plane. The sketch belongs to its feature in the
// document, which outlives every build state that points to it.
struct SketchEntry {
  gp_Ax3 plane;
  tvk::sketch::Sketch* sketch = nullptr;
  int featureId = 0;
  // Hash of the sketch's content as its feature left it; the pointer alone
  // does not tell whether the sketch changed (a live sketch is edited in
  // place, and undo brings the same content in a new object).
  std::uint64_t content = 0;
};

// The last tool shape a feature combined with bodies, repeated by patterns.
struct ToolRecord {
  TopoDS_Shape shape;
  QString op;  // "new", "join", "cut" or "intersect"
  std::vector<int> targets;
};

// A hole or thread as the drawings and the 3D view mark it.
struct HoleMark {
  gp_Pnt point;
  gp_Dir direction;
  double majorDiameter = 0;
  double minorDiameter = 0;
  double pitch = 0;
  double length = 0;
  bool internal = false;
  bool modeled = false;
  bool leftHand = false;
  QString label;
  int featureId = 0;
};

// The marks are the model's cosmetic threads to the 3D view and the drawings.
using CosmeticThread = HoleMark;

// A plain value: copies share geometry by handle and share each map until one
// side writes it, so recompute keeps one per feature and one per cached result
// at a cost that does not grow with the model.
struct BuildState {
  SharedMap<int, Body> bodies;  // ascending id order
  SharedMap<int, gp_Ax3> planes;
  SharedMap<int, gp_Ax1> axes;
  SharedMap<int, SketchEntry> sketches;
  SharedMap<int, ToolRecord> tools;
  std::vector<HoleMark> threads;  // in the order the executors appended them
  int bodyCounter = 0;            // default body names handed out so far

  // Characteristic size of the model in mm: the diagonal of all bodies' box
  // (at least 1), or 100 when there is nothing to measure.
  double modelSize() const;
};

}  // namespace tvk::model
