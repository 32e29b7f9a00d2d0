#include "model/Interference.h"
#include "io/KernelGuard.h"

#include "model/BuildState.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>

namespace tvk::model {

std::optional<TopoDS_Shape> kernelCommon(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  try {
    return io::guarded([&]() -> std::optional<TopoDS_Shape> {
      BRepAlgoAPI_Common common(a, b);
      if (!common.IsDone()) return std::nullopt;
      return common.Shape();
    });
  } catch (...) {
    return std::nullopt;
  }
}

bool isInterferenceVolume(double volume) {
  return volume > kInterferenceVolume;
}

InterferenceResult findInterferences(const SharedMap<int, Body>& bodies, const CommonPart& commonPart) {
  struct Entry {
    int id;
    const TopoDS_Shape* shape;
    Bnd_Box box;
  };
  std::vector<Entry> entries;
  entries.reserve(bodies.size());
  for (const auto& [id, body] : bodies) {
    Entry entry{id, &body.shape, {}};
    addToBox(body.shape, entry.box);
    entries.push_back(std::move(entry));
  }

  InterferenceResult result;
  BRep_Builder builder;
  builder.MakeCompound(result.common);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[i].box.IsOut(entries[j].box)) continue;
      std::optional<TopoDS_Shape> common;
      double volume = 0;
      try {
        io::guarded([&] {
          common = commonPart(*entries[i].shape, *entries[j].shape);
          if (common) volume = shapeVolume(*common);
        });
      } catch (...) {
        common.reset();
      }
      if (!common) {
        ++result.unchecked;
        continue;
      }
      if (!isInterferenceVolume(volume)) continue;
      result.hits.push_back({entries[i].id, entries[j].id, volume});
      builder.Add(result.common, *common);
    }
  }
  return result;
}

QString interferenceLine(const QString& first, const QString& second, double volume) {
  return QStringLiteral("%1 ↔ %2: %3 mm³").arg(first, second, formatGrouped(volume, 3));
}

namespace {

QString uncheckedText(int unchecked) {
  return QStringLiteral("%1 Paare nicht prüfbar").arg(unchecked);
}

}  // namespace

QStringList interferenceReport(const InterferenceResult& result, const std::function<QString(int)>& name) {
  QStringList lines;
  if (result.hits.empty()) return lines;
  for (const InterferenceHit& hit : result.hits)
    lines << interferenceLine(name(hit.first), name(hit.second), hit.volume);
  if (result.unchecked > 0) lines << uncheckedText(result.unchecked);
  return lines;
}

QString noInterferenceText(int unchecked) {
  const QString none = QStringLiteral("Keine Kollisionen gefunden");
  return unchecked > 0 ? QStringLiteral("%1 (%2)").arg(none, uncheckedText(unchecked)) : none;
}

}  // namespace tvk::model
