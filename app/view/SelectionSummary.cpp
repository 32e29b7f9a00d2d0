#include "app/view/SelectionSummary.h"

#include "model/Document.h"
#include "model/Origin.h"

namespace tvk::app {

QString selectionSummary(const QList<Pick>& picks, const model::Document& document) {
  if (picks.isEmpty()) return {};
  if (picks.size() > 1) return QStringLiteral("%1 Elemente ausgewählt").arg(picks.size());
  const Pick& pick = picks.front();
  switch (pick.kind) {
    case Pick::Face:
      return QStringLiteral("Fläche · ") + document.bodyName(pick.id);
    case Pick::Edge:
      return QStringLiteral("Kante · ") + document.bodyName(pick.id);
    case Pick::Vertex:
      return QStringLiteral("Punkt · ") + document.bodyName(pick.id);
    case Pick::Body:
      return document.bodyName(pick.id);
    case Pick::OriginPlane:
      return model::originName(pick.id);
    default:
      return QStringLiteral("1 Element");
  }
}

}  // namespace tvk::app
