#include "model/builders/SketchParam.h"

#include <QJsonObject>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"

namespace tvk::model {

const SketchEntry& resolveSketchRef(const ExecContext& ctx, const QString& key, const char* missing) {
  const int id = ctx.feature->params.value(key).toObject().value(QStringLiteral("id")).toInt(0);
  const auto entry = ctx.state->sketches.find(id);
  if (entry == ctx.state->sketches.end() || !entry->second.sketch) throw FeatureError(missing);
  return entry->second;
}

}  // namespace tvk::model
