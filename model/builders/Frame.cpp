// The welded frame: one bar of a standard profile along every line of a
// sketch, mitred or butted where two bars meet at a corner and trimmed where a
// bar ends on the side of another.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <QJsonObject>
#include <TopoDS_Face.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/ProfileSection.h"
#include "model/builders/ProfileSizes.h"
#include "model/builders/ShapeExtent.h"
#include "model/builders/SketchLines.h"
#include "model/builders/SketchParam.h"
#include "model/builders/SteelMass.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// Lays one bar along each sketch line and adjusts its ends to the bars they meet.
// FrameBuilder::build first fixes the profile row, the joint kind and the tolerance, then gathers
// all line ends into nodes; this must be complete before the first bar, because treatEnd tells a
// corner from a free end by the number of ends in a node. buildMember asks treatEnd about both
// ends, sweeps the section over the adjusted length, cuts the mitres and adds the bar as its own
// body. Members are known by their index in segments_, which also decides which bar runs through a
// butted corner.
struct MemberEnd {
  int member;
  bool atEnd;  // at the member's end point rather than its start point
};

// The point is that of the end that opened the node; ends joining later within the tolerance do
// not move it.
struct Node {
  gp_Pnt point;
  std::vector<MemberEnd> ends;
};

// The normal points to the side that is cut away from the bar.
struct MiterPlane {
  gp_Pnt point;
  gp_Dir normal;
};

// Serves a single build: nodes_ is not cleared, so a second call would count every end twice.
class FrameBuilder {
 public:
  FrameBuilder(ExecContext& ctx, std::vector<LineSegment> segments, const gp_Dir& normal)
      : ctx_(ctx), segments_(std::move(segments)), normal_(normal) {}

  void build() {
    const QString type = ctx_.text(QStringLiteral("type"));
    const QString sizeKey = ctx_.text(QStringLiteral("size_") + type);
    const std::vector<ProfileSize>& table = profileSizes(type);
    // The first row is the fallback for an unknown size key, so the table must not be empty.
    row_ = table.front();
    for (const ProfileSize& r : table)
      if (sizeKey == QLatin1String(r.key)) row_ = r;  // the last row with the key
    type_ = type;
    // The larger side of the section is the measure for butt offsets, mitre allowance and cutting
    // faces: 100 for a profile of 100 × 50.
    m_ = std::max(row_.height, row_.width);
    miter_ = ctx_.text(QStringLiteral("joint")) == QLatin1String("miter");
    rotation_ = toRadians(ctx_.angle(QStringLiteral("rotation")));
    tol_ = lineJoinTolerance(*ctx_.state);

    for (int i = 0; i < int(segments_.size()); ++i) {
      attach(segments_[i].start, {i, false});
      attach(segments_[i].end, {i, true});
    }
    for (int i = 0; i < int(segments_.size()); ++i) buildMember(i);
  }

 private:
  void attach(const gp_Pnt& p, MemberEnd end) {
    for (Node& n : nodes_)
      if (n.point.Distance(p) < tol_) {
        n.ends.push_back(end);
        return;
      }
    nodes_.push_back({p, {end}});
  }

  // Returns nullptr if no node is near. The pointer stays valid while bars are built, since nodes_
  // no longer grows then.
  const Node* nodeAt(const gp_Pnt& p) const {
    const Node* found = nullptr;
    for (const Node& n : nodes_)
      if (n.point.Distance(p) < tol_) found = &n;
    return found;
  }

  // A positive extension lengthens the bar beyond the sketch point, a negative one shortens it.
  // The cut angle is in degrees, with 0 for a square end, which is also the default.
  struct EndResult {
    double extension = 0;
    double cutAngle = 0;
  };

  EndResult treatEnd(int i, const gp_Pnt& p, const gp_Vec& outward, const gp_Vec& d,
                     std::vector<MiterPlane>& planes) const {
    EndResult r;
    const Node* node = nodeAt(p);
    if (!node) return r;
    if (node->ends.size() == 2) {
      const MemberEnd other = node->ends[0].member != i ? node->ends[0] : node->ends[1];
      const int j = other.member;
      const LineSegment& q = segments_[j];
      // Points from the corner into the other bar, whichever of its ends lies there.
      const gp_Vec o = (other.atEnd ? gp_Vec(q.end, q.start) : gp_Vec(q.start, q.end)).Normalized();
      const double alpha = outward.Angle(o);
      if (alpha <= 1e-9 || M_PI - alpha <= 1e-9) return r;  // collinear members
      // The angle between the two bars, seen from the corner. At a right angle the dot product is
      // 0, theta is 90° and the cut angle below becomes 90 − 45 = 45°.
      const double theta = std::acos(std::clamp(-outward.Dot(o), -1.0, 1.0));
      if (!miter_) {
        // The line drawn first runs through the corner, the other stops short.
        r.extension = i < j ? m_ / 2 : -m_ / 2;
        return r;
      }
      const gp_Vec w = outward + o;
      if (w.Magnitude() < 1e-12) return r;
      // The sum of the two directions is the normal of the plane that halves the corner, and it
      // points away from this bar. The bar is made longer by 2·m_ first, so that the cut has
      // material across the section: at 90° the long point of a centred section lies half its
      // depth beyond the corner.
      planes.push_back({p, gp_Dir(w)});
      r.extension = 2 * m_;
      r.cutAngle = 90 - toDegrees(theta) / 2;
      return r;
    }
    if (node->ends.size() == 1) {
      for (int j = 0; j < int(segments_.size()); ++j) {
        if (j == i) continue;
        const LineSegment& q = segments_[j];
        const gp_Vec qv(q.start, q.end);
        const double lj = qv.Magnitude();
        if (lj < tol_) continue;
        // The foot of the end point on member j as a fraction of its length: 300 along a line of
        // 1000 gives 0.3. Both ends of j are excluded, because ends that meet there are handled as
        // nodes.
        const double lambda = gp_Vec(q.start, p).Dot(qv) / (lj * lj);
        if (!(lambda > 1e-9 && lambda < 0.999999999)) continue;
        if (p.Distance(q.start.Translated(qv * lambda)) >= tol_) continue;
        // A T joint: this end butts against the side of member j.
        const gp_Vec e = qv / lj;
        const double c = std::abs(gp_Vec(normal_).Dot(e)) > 0.5 ? row_.height : row_.width;
        const double beta = d.Angle(e);
        // A slanting bar meets the side earlier, measured along its own axis: with c = 50 it stops
        // 25 short at 90° and 50 short at 30°. The lower limit avoids a division by zero for
        // parallel lines.
        r.extension = -(c / 2) / std::max(std::sin(beta), 1e-6);
        return r;
      }
    }
    return r;  // a free end, or three or more members at one point: square
  }

  void buildMember(int i) {
    const LineSegment& seg = segments_[i];
    const double length = seg.start.Distance(seg.end);
    if (length < tol_) return;
    const gp_Vec d = gp_Vec(seg.start, seg.end) / length;
    // X is the sketch normal crossed with the bar's direction, so for a line in the sketch plane
    // the section's Y follows the sketch normal until the rotation about the bar's axis is
    // applied.
    gp_Ax2 frame(seg.start, gp_Dir(d), gp_Dir(gp_Vec(normal_).Crossed(d)));
    frame.Rotate(gp_Ax1(seg.start, gp_Dir(d)), rotation_);

    std::vector<MiterPlane> planes;
    const EndResult a = treatEnd(i, seg.start, -d, d, planes);
    const EndResult b = treatEnd(i, seg.end, d, d, planes);

    // The start moves back by its own extension, and the sweep length then contains both: for a
    // line of 1000 with +50 and −50 the bar starts 50 early, is 1000 long and ends 50 short.
    frame.SetLocation(seg.start.Translated(-d * a.extension));
    TopoDS_Shape bar =
        makePrism(profileSection(type_, row_, frame), d * (length + a.extension + b.extension));
    for (const MiterPlane& plane : planes) {
      const TopoDS_Face face =
          BRepBuilderAPI_MakeFace(gp_Pln(plane.point, plane.normal), -8 * m_, 8 * m_, -8 * m_, 8 * m_).Face();
      // The reference point picks the half that is filled, here the one on the normal's side, so
      // the cut removes what reaches beyond the corner.
      const TopoDS_Shape halfSpace =
          BRepPrimAPI_MakeHalfSpace(face, plane.point.Translated(gp_Vec(plane.normal) * (2 * m_))).Solid();
      BRepAlgoAPI_Cut cut(bar, halfSpace);
      if (cut.IsDone()) bar = cut.Shape();
    }

    const double mass = steelMass(shapeVolume(bar));
    // The long-point length of a mitred bar: its extent along the member.
    const double cutLength = miter_ ? extentAlong(bar, seg.start, d) : length + a.extension + b.extension;

    const QString name =
        QStringLiteral("%1 – %2 mm").arg(QString::fromUtf8(row_.label), formatValueComma(cutLength, 1));
    const int id = addBody(ctx_, bar, name);
    ctx_.state->bodies.at(id).info = QJsonObject{
        {"kind", "frame"},      {"profile", QString::fromUtf8(row_.label)},
        {"length", cutLength},  {"angleA", a.cutAngle},
        {"angleB", b.cutAngle}, {"mass", mass},
    };
  }

  ExecContext& ctx_;
  std::vector<LineSegment> segments_;
  gp_Dir normal_;
  std::vector<Node> nodes_;
  ProfileSize row_{};
  QString type_;
  double m_ = 0;
  bool miter_ = true;
  double rotation_ = 0;
  double tol_ = 1e-6;
};

}  // namespace

void execFrame(ExecContext& ctx) {
  const SketchEntry& sketch =
      resolveSketchRef(ctx, QStringLiteral("sketch"), "Skizze mit den Stabachsen (Linien) wählen");
  std::vector<LineSegment> segments = sketchLineSegments(sketch);
  if (segments.empty()) throw FeatureError("Die Skizze enthält keine Linien");
  FrameBuilder(ctx, std::move(segments), sketch.plane.Direction()).build();
}

}  // namespace tvk::model
