// The carcass of a cabinet from flat boards: sides, bottom, top, shelves, back
// panel, plinth panel and door, each a body of its own with the data the cut
// list reads.
#include <BRepPrimAPI_MakeBox.hxx>
#include <QJsonObject>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <array>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/Bodies.h"
#include "model/builders/LocalFrame.h"

namespace tvk::model {

namespace {

// More shelves than this cannot be told apart in any real carcass.
constexpr int kMaxShelves = 100;

}  // namespace

void execCabinet(ExecContext& ctx) {
  const gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  const double w = ctx.number(QStringLiteral("width"));
  const double h = ctx.number(QStringLiteral("height"));
  const double d = ctx.number(QStringLiteral("depth"));
  const double t = ctx.number(QStringLiteral("board"));
  const double back = ctx.number(QStringLiteral("back"));
  const double plinth = ctx.number(QStringLiteral("plinth"));
  const int shelves = ctx.integer(QStringLiteral("shelves"));
  if (d <= t + back || w <= 2 * t || h <= 2 * t + plinth)
    throw FeatureError("Maße zu klein für die Plattendicke");
  if (shelves > kMaxShelves)
    throw FeatureError(QStringLiteral("Zu viele Fachböden (höchstens %1)").arg(kMaxShelves).toStdString());

  const LocalFrame frame = offsetFrame(ctx, plane);
  const QString material = ctx.text(QStringLiteral("material"));
  // Places boards in the cabinet's frame: a along the width, b along the depth
  // from the front, c up from the floor.
  const auto makePanel = [&ctx, &frame, &material](const QString& name, double a, double b, double c,
                                                   double ex, double ey, double ez, const char* edges,
                                                   const char* grain) {
    const gp_Ax2 axes(frame.at(a, b, c), frame.n, frame.x);
    const int id = addBody(ctx, BRepPrimAPI_MakeBox(axes, ex, ey, ez).Shape(), name);
    std::array<double, 3> sizes{ex, ey, ez};
    std::sort(sizes.begin(), sizes.end());
    ctx.state->bodies.at(id).info = QJsonObject{
        {"kind", "panel"},
        {"length", sizes[2]},
        {"width", sizes[1]},
        {"thickness", sizes[0]},
        {"edges", QString::fromUtf8(edges)},
        {"grain", QString::fromUtf8(grain)},
        {"material", material},
    };
  };
  const double inner = w - 2 * t;
  const double deep = d - back;
  makePanel(QStringLiteral("Seite links"), 0, 0, plinth, t, deep, h - plinth, "vorn", "längs");
  makePanel(QStringLiteral("Seite rechts"), w - t, 0, plinth, t, deep, h - plinth, "vorn", "längs");
  makePanel(QStringLiteral("Boden"), t, 0, plinth, inner, deep, t, "vorn", "quer");
  makePanel(QStringLiteral("Deckel"), t, 0, h - t, inner, deep, t, "vorn", "quer");
  // The clear height between bottom and top is split into equal bays.
  const double bay = (h - plinth - 2 * t) / (shelves + 1);
  for (int i = 1; i <= shelves; ++i)
    makePanel(QStringLiteral("Fachboden %1").arg(i), t, 0, plinth + t + i * bay - t / 2, inner, deep - 20, t,
              "vorn", "quer");
  makePanel(QStringLiteral("Rückwand"), 0, deep, plinth, w, back, h - plinth, "", "längs");
  if (plinth > 0) makePanel(QStringLiteral("Sockelblende"), t, 30, 0, inner, t, plinth, "vorn", "quer");
  if (ctx.flag(QStringLiteral("door")))
    makePanel(QStringLiteral("Tür"), 1.5, -2 - t, plinth + 1.5, w - 3, t, h - plinth - 3, "rundum", "längs");
}

}  // namespace tvk::model
