// Projection of bodies into the standard views of a drawing: hidden-line
// removal, polylines with circle data, centre lines; then what hidden-line
// removal does not give (section cut, hatching, threads) and region clipping.
// All coordinates are view coordinates in model millimetres, unscaled: a model
// point P maps to (P · X, P · Y) of the view's frame.
#pragma once

#include <QString>
#include <QStringList>
#include <TopoDS_Shape.hxx>
#include <array>
#include <functional>
#include <gp_Ax2.hxx>
#include <vector>

#include "drawing/Sheet.h"

namespace tvk::drawing {

enum LineClass {
  LineVisible = 0,
  LineHidden = 1,
  LineSilhouette = 2,  // drawn and picked like a visible edge
  LineCentre = 3,
  LineThread = 4,  // thin continuous
  LineHatch = 5,
};

struct ViewLine {
  int lineClass = LineVisible;
  std::vector<P2> points;  // at least two
  bool arc = false;        // the next four fields are valid only for arcs
  P2 center;
  double radius = 0;
  double startAngle = 0;  // degrees, counter-clockwise from +x; not normalised
  double endAngle = 0;    // a span of at least 359.999 is a full circle
};

struct ViewCircle {
  P2 center;
  double radius = 0;
  bool threadCore = false;  // the core circle of a thread seen end-on
  // Where a chamfer meets the face across its axis: the chamfer's edge, not
  // a diameter of the part.
  bool chamferEdge = false;
};

struct Callout {
  P2 anchor;     // where the leader starts
  P2 direction;  // in which the leader leaves the anchor; not normalised
  QString text;
};

struct ViewProjection {
  std::vector<ViewLine> lines;
  P2 min{1e18, 1e18};
  P2 max{-1e18, -1e18};
  std::vector<P2> vertices;   // snap points
  std::vector<P2> midpoints;  // of visible straight edges
  std::vector<ViewCircle> circles;
  std::vector<Callout> callouts;
  // What the kernel left out of this view, in German with its own text (a
  // pass or edges it failed on); empty when every pass ran. The lines of the
  // passes that ran are kept.
  QStringList failures;
};

// A thread as the drawing sees it (model coordinates, millimetres).
struct ThreadMark {
  std::array<double, 3> origin{0, 0, 0};  // where the thread starts on its axis
  std::array<double, 3> axis{0, 0, 1};    // unit; into the material for a tapped hole
  double majorDiameter = 0;
  double minorDiameter = 0;
  double length = 0;
  bool internal = false;
  QString label;
};

// German name of a view type; a null text for an unknown type.
QString viewTypeName(int type);

// Frame of a view type: main direction towards the viewer, x direction of the
// view. Unknown types get the default frame (a top view).
gp_Ax2 viewAxes(int type);

// Never throws for a kernel failure: a failed hidden-line step leaves the
// centre lines only, a failed centre-line pass no centre lines; `failures`
// says what is missing and why.
ViewProjection projectView(const TopoDS_Shape& shape, int type, bool hidden, bool exact);

// Most knot spans of one spline face that a view projects: the kernel puts a
// point on every knot line when it meshes such a face, and it removes hidden
// lines on the face's whole net; a terrain of 309 × 320 spans kept either of
// them busy for minutes.
inline constexpr double kMaxProjectedSplineSpans = 20000;

// Why the shape is too costly to project, in German (its largest spline face
// against the bound of mostSpans); empty when it is not.
QString projectionRefusal(const TopoDS_Shape& shape, double mostSpans = kMaxProjectedSplineSpans);

// Appends one line per distinct edge of a hidden-line result compound.
void edgesToPolylines(const TopoDS_Shape& edges, int lineClass, ViewProjection& out);

// The part behind the plane through the box centre, normal to the view
// direction; the shape itself when null, empty, or when the cut fails, and
// then `message` (when given) says why.
TopoDS_Shape sectionCut(const TopoDS_Shape& shape, int type, QString* message = nullptr);

// Appends 45° hatch lines over the front-most faces facing the viewer; a
// kernel failure leaves the lines as they were and adds to `out.failures`.
void hatchSection(ViewProjection& out, const TopoDS_Shape& cut, int type, double spacing);

// Thread lines, thread circles and callouts of the marks seen in this view.
void viewCallouts(ViewProjection& out, const std::vector<ThreadMark>& marks, int type, bool section);

// The lines and pieces of lines inside (keepInside) or outside a region given
// only by its predicate. An empty predicate throws std::bad_function_call.
std::vector<ViewLine> clipPolylines(const std::vector<ViewLine>& lines, const std::function<bool(P2)>& inside,
                                    bool keepInside);

}  // namespace tvk::drawing
