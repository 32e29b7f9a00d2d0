// The body driver of the ACIS/ShapeManager binary reader: every "body" record
// of a blob becomes one body, scaled to millimetres.
#include "io/ForeignReaders.h"
#include "io/KernelGuard.h"
#include "io/SabFaces.h"
#include "io/SabRecords.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <Standard_Failure.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <map>
#include <new>
#include <optional>

namespace tvk::io {

namespace {

// One body, built, healed, placed and scaled; its failures are the caller's
// to note. Scaling runs here too, so that a body the kernel cannot scale is
// left out like any other failing body.
TopoDS_Shape scaledBody(SabContext& context, const SabRecord& body) {
  return guarded([&] {
    TopoDS_Shape shape = buildSabFaces(context, body);
    if (shape.IsNull()) return shape;
    gp_Trsf scale;
    scale.SetScaleFactor(context.scale);
    return BRepBuilderAPI_Transform(shape, scale, true).Shape();
  });
}

}  // namespace

qsizetype countSabBodies(const QByteArray& data) {
  try {
    SabStream stream;
    stream.data = QByteArrayView(data);
    parseSab(stream);
    return std::count_if(stream.records.begin(), stream.records.end(),
                         [](const SabRecord& record) { return record.type == "body"; });
  } catch (const std::exception&) {
    return 0;
  }
}

std::vector<ImportedBody> readSab(const QByteArray& data, QString* note, QStringList* skipped,
                                  const std::function<bool()>& goOn) {
  std::vector<ImportedBody> bodies;
  try {
    SabStream stream;
    stream.data = QByteArrayView(data);
    parseSab(stream);
    SabContext context(stream);
    // Body records naming the same lumps in the same place are one body
    // several times over: built once, it is handed out (or fails) for each.
    struct Built {
      TopoDS_Shape shape;
      std::optional<QString> failure;
    };
    std::map<std::pair<const SabRecord*, const SabRecord*>, Built> built;
    for (const SabRecord& record : stream.records) {
      if (record.type != "body") continue;
      if (goOn && !goOn()) break;
      const SabRecord* lump = record.values.size() > 5 ? context.resolve(record.values[3]) : nullptr;
      const SabRecord* place = lump ? context.resolve(record.values[5]) : nullptr;
      std::optional<QString> failure;
      TopoDS_Shape shape;
      if (const auto again = built.find({lump, place}); lump && again != built.end()) {
        shape = again->second.shape;
        failure = again->second.failure;
      } else {
        // Edges and vertices are shared within one body only: healing gives
        // an edge a curve on each face it bounds, so edges that bodies share
        // would gather curves for all of them, and each body would take longer
        // than the one before.
        context.edges.clear();
        context.vertices.clear();
        try {
          shape = scaledBody(context, record);
        } catch (const Standard_Failure& error) {
          failure = failureText(error);
        } catch (const std::bad_alloc&) {
          failure = QStringLiteral("Zu wenig Speicher");
        } catch (const std::exception& error) {
          failure = QString::fromUtf8(error.what());
        }
        if (lump) built.emplace(std::pair{lump, place}, Built{shape, failure});
      }
      if (failure) {
        addSkipMessage(context.skipped, QStringLiteral("Körper ausgelassen: %1").arg(*failure));
        continue;
      }
      if (shape.IsNull()) continue;
      ImportedBody body;
      body.name = QStringLiteral("Körper %1").arg(bodies.size() + 1);
      body.shape = shape;
      bodies.push_back(std::move(body));
    }
    if (context.skippedFaces != 0)
      context.skipped.append(
          QStringLiteral("%1 von %2 Flächen ausgelassen").arg(context.skippedFaces).arg(context.totalFaces));
    if (note)
      *note = bodies.empty() ? QStringLiteral("Keine Volumenkörper gefunden") : context.skipped.join("; ");
    if (skipped) *skipped = context.skipped;
  } catch (const std::bad_alloc&) {
    bodies.clear();
    if (note) *note = QStringLiteral("SAB-Daten zu umfangreich");
    if (skipped) *skipped = QStringList{QStringLiteral("SAB-Daten zu umfangreich")};
  } catch (const std::exception& error) {
    bodies.clear();
    if (note) *note = QString::fromUtf8(error.what());
    if (skipped) *skipped = QStringList{QString::fromUtf8(error.what())};
  }
  return bodies;
}

}  // namespace tvk::io
