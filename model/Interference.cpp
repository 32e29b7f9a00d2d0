#include "model/Interference.h"
#include "io/KernelGuard.h"

#include "model/BuildState.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <map>

namespace tvk::model {

std::optional<TopoDS_Shape> kernelCommon(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  try {
    return io::guarded([&]() -> std::optional<TopoDS_Shape> {
      BRepAlgoAPI_Common common(a, b);
      if (!common.IsDone()) return std::nullopt;
      return common.Shape();
    });
  } catch (...) {
    io::logFailure("Gemeinsamer Teil");
    return std::nullopt;
  }
}

bool isInterferenceVolume(double volume) {
  return volume > kInterferenceVolume;
}

namespace {

// The common part of the two shapes with its volume; nothing when the kernel
// could not compute it.
std::optional<std::pair<TopoDS_Shape, double>> commonWithVolume(const CommonPart& commonPart,
                                                                const TopoDS_Shape& a,
                                                                const TopoDS_Shape& b) {
  std::optional<std::pair<TopoDS_Shape, double>> result;
  try {
    io::guarded([&] {
      if (std::optional<TopoDS_Shape> common = commonPart(a, b))
        result.emplace(*common, shapeVolume(*common));
    });
  } catch (...) {
    io::logFailure("Gemeinsamer Teil mit Volumen");
    result.reset();
  }
  return result;
}

struct Group {
  int key;
  std::vector<const TopoDS_Shape*> shapes;
  std::vector<Bnd_Box> boxes;  // one per shape
  Bnd_Box box;
};

// Each pair of groups whose boxes overlap, with the common parts of their bodies.
template <class Visit>
void forOverlappingPairs(const SharedMap<int, Body>& bodies, const std::function<int(int)>& groupOf,
                         const CommonPart& commonPart, Visit&& visit) {
  std::vector<Group> groups;
  std::map<int, std::size_t> index;
  for (const auto& [id, body] : bodies) {
    const int key = groupOf(id);
    if (key < 0) continue;
    auto [at, fresh] = index.try_emplace(key, groups.size());
    if (fresh) groups.push_back({key, {}, {}, {}});
    Group& group = groups[at->second];
    group.shapes.push_back(&body.shape);
    addToBox(body.shape, group.boxes.emplace_back());
    group.box.Add(group.boxes.back());
  }
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < groups.size(); ++i)
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      if (groups[i].box.IsOut(groups[j].box)) continue;
      visit(groups[i], groups[j], [&](const TopoDS_Shape* a, const TopoDS_Shape* b) {
        return commonWithVolume(commonPart, *a, *b);
      });
    }
}

}  // namespace

InterferenceResult findInterferences(const SharedMap<int, Body>& bodies, const CommonPart& commonPart) {
  InterferenceResult result;
  BRep_Builder builder;
  builder.MakeCompound(result.common);
  forOverlappingPairs(
      bodies, [](int id) { return id; }, commonPart,
      [&](const Group& a, const Group& b, const auto& commonOf) {
        const auto common = commonOf(a.shapes.front(), b.shapes.front());
        if (!common) {
          ++result.unchecked;
          return;
        }
        if (!isInterferenceVolume(common->second)) return;
        result.hits.push_back({a.key, b.key, common->second});
        builder.Add(result.common, common->first);
      });
  return result;
}

std::vector<GroupInterference> findGroupInterferences(const SharedMap<int, Body>& bodies,
                                                      const std::function<int(int)>& groupOf,
                                                      const CommonPart& commonPart) {
  std::vector<GroupInterference> pairs;
  forOverlappingPairs(bodies, groupOf, commonPart, [&](const Group& a, const Group& b, const auto& commonOf) {
    GroupInterference pair{a.key, b.key, 0, false};
    for (std::size_t i = 0; i < a.shapes.size(); ++i)
      for (std::size_t j = 0; j < b.shapes.size(); ++j) {
        // Bodies of the two groups far apart need no Boolean.
        if (a.boxes[i].IsOut(b.boxes[j])) continue;
        if (const auto common = commonOf(a.shapes[i], b.shapes[j]))
          pair.volume += std::abs(common->second);
        else
          pair.unchecked = true;
      }
    pairs.push_back(pair);
  });
  return pairs;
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
