// The import feature: bodies read back from the shape blob the feature keeps,
// named from its stored names, coloured once from its stored colours.
#include <Standard_Failure.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

// What the bodies of one import share while they are added in order.
struct ImportRun {
  ExecContext& ctx;
  QJsonArray names;
  QJsonArray colors;
  int index = 0;
};

double colourPart(const QJsonValue& value) {
  // Colours come from files and the clipboard; the view accepts 0 … 1 only.
  return std::clamp(value.toDouble(0), 0.0, 1.0);
}

void addImportedBody(ImportRun& run, const TopoDS_Shape& shape) {
  const int i = run.index++;
  const QString name = i < run.names.size() ? run.names.at(i).toString() : QString();
  const int id = addBody(run.ctx, shape, name);
  if (i >= run.colors.size() || !run.ctx.document) return;
  // Recompute runs on the document it was called on, which is never const;
  // the import is the one feature that writes into it. An entry already there,
  // the user's own choice included, is kept.
  auto& appearances = const_cast<Document*>(run.ctx.document)->appearances;
  if (appearances.count(id)) return;
  const QJsonArray rgb = run.colors.at(i).toArray();
  // Three numbers or no colour of its own: ["r", "g", "b"] is not black.
  if (rgb.size() != 3 ||
      !std::all_of(rgb.begin(), rgb.end(), [](const QJsonValue& v) { return v.isDouble(); }))
    return;
  // A new record starts as steel with the default density; only the colour is the file's.
  Appearance& look = appearances[id];
  look.r = colourPart(rgb.at(0));
  look.g = colourPart(rgb.at(1));
  look.b = colourPart(rgb.at(2));
}

// The geometry, names, colours and split flag are data the import command
// stores beside the one user parameter ("file"), so they are read from the
// feature's JSON as they stand, not through the parameter readers.
QJsonValue storedData(const ExecContext& ctx, const char* key) {
  return ctx.feature->params.value(QLatin1String(key));
}

TopoDS_Shape storedShape(const ExecContext& ctx) {
  bool unpacked = false;
  TopoDS_Shape shape;
  try {
    shape = tvk::io::shapeFromBlob(storedData(ctx, "brep").toString(), &unpacked);
  } catch (const Standard_Failure&) {
    throw FeatureError("Importdaten konnten nicht gelesen werden");
  }
  if (!unpacked) throw FeatureError("Importdaten fehlen oder sind beschädigt");
  if (shape.IsNull()) throw FeatureError("Importdaten konnten nicht gelesen werden");
  return shape;
}

}  // namespace

void execImportedBody(ExecContext& ctx) {
  const TopoDS_Shape shape = storedShape(ctx);
  ImportRun run{ctx, storedData(ctx, "names").toArray(), storedData(ctx, "colors").toArray()};
  if (shape.ShapeType() == TopAbs_COMPOUND && storedData(ctx, "split").toBool()) {
    for (TopoDS_Iterator child(shape, Standard_True, Standard_True); child.More(); child.Next())
      addImportedBody(run, child.Value());
  } else {
    addImportedBody(run, shape);
  }
}

}  // namespace tvk::model
