// Parasolid neutral binary transmit streams as bodies: bodies, regions,
// shells and faces walked from the node table, every face built on its own
// so that one that fails is left out and reported, each body healed, sewn
// where faces are missing, and scaled from metres to millimetres.
#include "io/ForeignReaders.h"
#include "io/KernelGuard.h"
#include "io/XtGeometry.h"
#include "io/XtTopology.h"

#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ShapeFix_Shape.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <unordered_set>

namespace tvk::io {

namespace {

constexpr int kBody = 12;
constexpr int kWireBody = 2;
constexpr int kSolidBody = 1;

struct ShellState {
  std::unordered_set<int> faces;
  TopoDS_Shell shell;
  int added = 0;
};

void addXtFace(ShellState& state, XtBuildContext& ctx, const BRep_Builder& builder, const XtNode* face,
               bool front) {
  if (!state.faces.insert(face->index).second) return;
  ++ctx.attemptedFaces;
  try {
    guarded([&] {
      const TopoDS_Face built = buildXtTopology(ctx, face, front);
      builder.Add(state.shell, built);
      ++state.added;
    });
  } catch (const std::bad_alloc&) {
    throw;  // over the reader's memory budget: the whole import ends
  } catch (const Standard_Failure& failure) {
    ++ctx.failedFaces;
    ++ctx.skipReasons["OCCT: " + failureText(failure).toStdString()];
  } catch (const std::exception& failure) {
    ++ctx.failedFaces;
    ++ctx.skipReasons[failure.what()];
  }
}

// Everything the body's regions give: solids of a solid body, shells of a
// sheet body.
std::vector<TopoDS_Shape> bodyShapes(XtBuildContext& ctx, const XtNode* body, std::int64_t bodyType) {
  const XtStream& stream = *ctx.stream;
  const BRep_Builder builder;
  std::vector<TopoDS_Shape> shapes;
  for (const XtNode* region : xtChain(ctx, stream.follow(body, "region"), "next")) {
    const char kind = xtChar(region, "type", 'V');
    std::vector<TopoDS_Shell> shells;
    for (const XtNode* shellNode : xtChain(ctx, stream.follow(region, "shell"), "next")) {
      ShellState state;
      builder.MakeShell(state.shell);
      for (const XtNode* face : xtChain(ctx, stream.follow(shellNode, "face"), "next"))
        addXtFace(state, ctx, builder, face, false);
      for (const XtNode* face : xtChain(ctx, stream.follow(shellNode, "front_face"), "next_front"))
        addXtFace(state, ctx, builder, face, true);
      if (state.added > 0) shells.push_back(state.shell);
    }
    if (shells.empty()) continue;
    if (bodyType == kSolidBody) {
      if (kind != 'S') continue;
      TopoDS_Solid solid;
      builder.MakeSolid(solid);
      for (TopoDS_Shell& shell : shells) {
        shell.Closed(BRep_Tool::IsClosed(shell));
        builder.Add(solid, shell);
      }
      shapes.push_back(solid);
    } else {
      shapes.insert(shapes.end(), shells.begin(), shells.end());
    }
  }
  return shapes;
}

}  // namespace

TopoDS_Shape healXtBody(const TopoDS_Shape& compound, bool sew) {
  TopoDS_Shape result = compound;
  try {
    OCC_CATCH_SIGNALS
    BRepLib::BuildCurves3d(compound);
    Handle(ShapeFix_Shape) fix = new ShapeFix_Shape(compound);
    fix->SetPrecision(1e-7);
    fix->SetMaxTolerance(1e-3);
    fix->Perform();
    result = fix->Shape();
    if (sew) {
      BRepBuilderAPI_Sewing sewing(1e-5, true, true, true, false);
      sewing.Add(result);
      sewing.Perform();
      Handle(ShapeFix_Shape) again = new ShapeFix_Shape(sewing.SewedShape());
      again->Perform();
      result = again->Shape();
    }
  } catch (...) {
    // A body the healing cannot take is still better than none.
    logFailure("Parasolid-Körper heilen");
    return compound;
  }
  return result;
}

namespace {

QList<ImportedBody> readBodies(const QByteArray& data, QString* error) {
  const XtStream stream = parseXtStream(data);
  XtBuildContext ctx;
  ctx.stream = &stream;
  // Ascending node index: the same order, and so the same names, every run.
  std::vector<const XtNode*> bodies;
  for (const auto& [index, node] : stream.nodes)
    if (node.type == kBody) bodies.push_back(&node);
  std::sort(bodies.begin(), bodies.end(),
            [](const XtNode* a, const XtNode* b) { return a->index < b->index; });

  QList<ImportedBody> result;
  bool wireBody = false;
  for (const XtNode* body : bodies) {
    const std::int64_t bodyType = xtInteger(body, "body_type");
    if (bodyType == kWireBody) {
      wireBody = true;
      continue;
    }
    const std::vector<TopoDS_Shape> shapes = bodyShapes(ctx, body, bodyType);
    if (shapes.empty()) continue;
    const BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& shape : shapes) builder.Add(compound, shape);
    // Edges and vertices belong to one body: the next body meets none of
    // them, and keeping them would hold every body's unscaled copy to the end.
    ctx.edgeCache.clear();
    ctx.vertexCache.clear();
    const TopoDS_Shape shape = healXtBody(compound, ctx.failedFaces != 0);
    gp_Trsf toMillimetres;
    toMillimetres.SetScaleFactor(1000);
    ImportedBody imported;
    imported.name = result.isEmpty() ? QString() : QStringLiteral("Körper %1").arg(result.size() + 1);
    imported.shape = BRepBuilderAPI_Transform(shape, toMillimetres, true).Shape();
    result.append(imported);
  }

  if (result.isEmpty() && error) {
    *error =
        wireBody
            ? QStringLiteral("Die Datei enthält nur Kurven (Drahtkörper), keinen Volumen- oder Flächenkörper")
            : QStringLiteral("Die Parasolid-Daten enthalten keinen Volumen- oder Flächenkörper");
  }
  if (ctx.failedFaces != 0) {
    QStringList lines;
    for (const auto& [reason, count] : ctx.skipReasons)
      lines << QStringLiteral("%1× %2").arg(count).arg(QString::fromStdString(reason));
    ctx.notes << QStringLiteral("%1 von %2 Flächen ausgelassen (%3)")
                     .arg(ctx.failedFaces)
                     .arg(ctx.attemptedFaces)
                     .arg(lines.join(QStringLiteral(", ")));
  }
  if (!result.isEmpty() && error && !ctx.notes.isEmpty()) *error = ctx.notes.join(QStringLiteral("; "));
  return result;
}

}  // namespace

QList<ImportedBody> readParasolid(const QByteArray& data, QString* error) {
  if (!data.contains(QByteArray("PS\0\0", 4))) {
    if (error)
      *error = QStringLiteral(
          "Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b oder STEP speichern");
    return {};
  }
  QString reason;
  try {
    return readBodies(data, error);
  } catch (const Standard_Failure& failure) {
    reason = QStringLiteral("Geometriefehler: %1").arg(failureText(failure));
  } catch (const std::bad_alloc&) {
    throw;  // the reader thread's budget says what this means
  } catch (const std::exception& failure) {
    reason = QString::fromUtf8(failure.what());
  } catch (...) {
    reason = QStringLiteral("Unbekannter Fehler beim Lesen der Parasolid-Daten");
  }
  if (error) *error = reason;
  return {};
}

}  // namespace tvk::io
