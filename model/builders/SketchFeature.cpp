// The sketch feature: places the feature's sketch, drives its dimensions from
// their expressions, solves it and publishes it for the features after it.
#include <QString>
#include <cmath>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/expr/Expression.h"
#include "sketch/Angles.h"
#include "sketch/Sketch.h"
#include "sketch/Solver.h"

namespace tvk::model {

namespace {

// Which dimensions the expressions of dimensions name, by the first dimension
// of each name (the one expressions read). A name that is a user parameter
// leads no further: parameters are found first, and a cycle through one is
// already broken there, as the parameter keeps its value with an error.
class DimensionLinks {
 public:
  explicit DimensionLinks(const Document& doc) {
    std::unordered_set<std::string> parameters;
    for (const Parameter& p : doc.parameters) parameters.insert(p.name.toStdString());
    std::unordered_set<std::string> seen;
    for (const auto& f : doc.features) {
      if (!f->sketch) continue;
      for (const tvk::sketch::Constraint& c : f->sketch->constraints) {
        if (c.name.empty() || !seen.insert(c.name).second || parameters.count(c.name)) continue;
        if (c.expression.empty() || c.driven) continue;
        links_[c.name] = tvk::expressionNames(c.expression);
      }
    }
  }

  // Whether the names lead back to target through dimension expressions.
  bool reaches(std::vector<std::string> work, const std::string& target) const {
    std::unordered_set<std::string> visited;
    while (!work.empty()) {
      const std::string name = std::move(work.back());
      work.pop_back();
      if (name == target) return true;
      const auto it = links_.find(name);
      if (it == links_.end() || !visited.insert(name).second) continue;
      work.insert(work.end(), it->second.begin(), it->second.end());
    }
    return false;
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> links_;
};

// Writes the values of the dimensions that follow an expression. A failing
// expression leaves its dimension as it was and is reported, the last one
// winning, because the sketch is still usable.
void driveDimensions(const ExecContext& ctx, tvk::sketch::Sketch& sketch) {
  std::optional<DimensionLinks> links;
  for (tvk::sketch::Constraint& c : sketch.constraints) {
    if (!tvk::sketch::isDimensional(c.type) || c.expression.empty() || c.driven) continue;
    // A dimension that names itself, also through others, would take its own
    // last value on every recompute and drift without end (d1 = "d2 + 1",
    // d2 = "d1" grow by 1 each time).
    if (!links) links.emplace(*ctx.document);
    if (links->reaches(tvk::expressionNames(c.expression), c.name)) {
      ctx.feature->warning =
          QStringLiteral("Bemaßung %1: Zirkulärer Bezug").arg(QString::fromStdString(c.name));
      continue;
    }
    QString error;
    const std::optional<double> v = ctx.document->tryEvalFinite(QString::fromStdString(c.expression), &error);
    if (!v) {
      ctx.feature->warning = QStringLiteral("Bemaßung %1: %2").arg(QString::fromStdString(c.name), error);
      continue;
    }
    if (c.type == tvk::sketch::Angle) {
      // The sign says on which side the angle was measured; the expression
      // gives only its size in degrees, as expressions read it back. A negative
      // result must not turn the side: the executor runs on every recompute,
      // so the sketch would mirror itself on each one.
      const double radians = toRadians(std::abs(*v));
      c.value = c.value < 0 ? -radians : radians;
    } else {
      c.value = *v;
    }
  }
}

}  // namespace

void execSketch(ExecContext& ctx) {
  gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  if (ctx.feature->params.contains(QStringLiteral("offset"))) {
    const double offset = ctx.number(QStringLiteral("offset"));
    if (offset != 0) plane.Translate(gp_Vec(plane.Direction()) * offset);
  }
  tvk::sketch::Sketch* sketch = ctx.feature->sketch.get();
  if (!sketch) throw FeatureError("Skizzendaten fehlen");

  driveDimensions(ctx, *sketch);
  // An unsolved sketch keeps its last positions and is still published, so
  // the features built on it stay where they were.
  if (!tvk::sketch::solveSketch(*sketch, tvk::sketch::SolveOptions{}).ok)
    ctx.feature->warning = QStringLiteral("Skizze ist überbestimmt oder widersprüchlich");

  const int id = ctx.feature->id;
  ctx.state->planes[id] = plane;
  ctx.state->sketches[id] = SketchEntry{plane, sketch, id};
}

}  // namespace tvk::model
