// The loft: a solid skinned through an ordered list of profile sections.
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <NCollection_DataMap.hxx>
#include <QJsonArray>
#include <QJsonObject>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/CombineBodies.h"

namespace tvk::model {

namespace {

// The faces of one section, read by the profile reader through a private
// copy of the feature so that every section gets the reader's checks.
TopoDS_Shape sectionFaces(const ExecContext& ctx, const QJsonValue& section) {
  Feature single;
  single.id = ctx.feature->id;
  single.params = ctx.feature->params;
  single.params.insert(QStringLiteral("__sec"), QJsonArray{section});
  const ExecContext sectionCtx{ctx.document, &single, ctx.state};
  return sectionCtx.profile(QStringLiteral("__sec"));
}

using CopiedShapes = NCollection_DataMap<Handle(TopoDS_TShape), Handle(TopoDS_TShape)>;

// The shape as it sits in its parent, on a topology of its own: every edge
// keeps its curve representations (the same curves), every vertex its point
// and tolerance, and what is shared stays shared. The kernel's general copy
// does the same through its modification framework at several times the cost.
TopoDS_Shape ownTopology(const TopoDS_Shape& shape, CopiedShapes& copied) {
  TopoDS_Shape result = shape;
  if (const Handle(TopoDS_TShape)* done = copied.Seek(shape.TShape())) {
    result.TShape(*done);
    return result;
  }
  const TopoDS_Shape plain = shape.Located(TopLoc_Location()).Oriented(TopAbs_FORWARD);
  TopoDS_Shape copy = plain.EmptyCopied();
  const TopoDS_Builder builder;
  for (TopoDS_Iterator it(plain, Standard_False, Standard_False); it.More(); it.Next())
    builder.Add(copy, ownTopology(it.Value(), copied));
  copy.Closed(plain.Closed());
  copy.Orientable(plain.Orientable());
  copy.Infinite(plain.Infinite());
  copy.Convex(plain.Convex());
  copied.Bind(shape.TShape(), copy.TShape());
  result.TShape(copy.TShape());
  return result;
}

}  // namespace

void execLoft(ExecContext& ctx) {
  const QJsonArray sections = ctx.array(QStringLiteral("sections"));
  if (sections.size() < 2) throw FeatureError("Mindestens zwei Profile auswählen");

  BRepOffsetAPI_ThruSections loft(Standard_True, ctx.flag(QStringLiteral("ruled")), 1e-6);
  loft.CheckCompatibility(Standard_True);
  for (const QJsonValue& section : sections) {
    const TopExp_Explorer first(sectionFaces(ctx, section), TopAbs_FACE);
    if (!first.More()) throw FeatureError("Profil ohne Fläche");
    // Only the section's first face counts, and only its outer boundary. The
    // kernel hangs a curve for every new side face on the section's edges;
    // on the sketch's own edges, kept with its regions from build to build,
    // those would pile up and slow every later look-up on them, so the loft
    // gets edges of its own (sharing the curves).
    const TopoDS_Wire outer = BRepTools::OuterWire(TopoDS::Face(first.Current()));
    CopiedShapes copied;
    loft.AddWire(TopoDS::Wire(ownTopology(outer, copied)));
  }
  loft.Build();
  if (!loft.IsDone()) throw FeatureError("Erhebung fehlgeschlagen – Profile passen nicht zueinander");
  combineWithBodies(ctx, loft.Shape(), ctx.text(QStringLiteral("op")),
                    bodyIdList(ctx, QStringLiteral("targets")), true, ToolCheck::Skin);
}

}  // namespace tvk::model
