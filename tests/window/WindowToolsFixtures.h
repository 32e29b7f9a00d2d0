// Boxes and cylinders in the shown window's document, and what the window
// last told the user.
#pragma once

#include "app/panel/SidePanel.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SidePanels.h"
#include "app/view/Scene.h"
#include "model/Document.h"

#include "tests/window/WindowFixtures.h"

#include <QFrame>
#include <QJsonObject>
#include <QLabel>

#include <vector>

namespace tvk::test {

inline QString mm(double value) {
  return QString::number(value) + QStringLiteral(" mm");
}

// A primitive standing on XY around (x, y); returns its body id after the commit.
inline int addPrimitive(app::MainWindow& window, const QString& type, QJsonObject params) {
  app::DocumentController* controller = window.context().document();
  params.insert(QStringLiteral("op"), QStringLiteral("new"));
  const int feature = controller->document().addFeature(type, params, -1)->id;
  controller->commit(QStringLiteral("Körper erstellen"));
  // As the user sees it once the event loop turned: the scene refreshed.
  window.context().scene()->flush();
  for (const auto& [id, body] : controller->document().finalState.bodies)
    if (body.owner == feature) return id;
  return 0;
}

inline int addBox(app::MainWindow& window, double x, double y, double size) {
  return addPrimitive(
      window, QStringLiteral("box"),
      {{"x", mm(x)}, {"y", mm(y)}, {"length", mm(size)}, {"width", mm(size)}, {"height", mm(size)}});
}

inline int addCylinder(app::MainWindow& window, double x, double y) {
  return addPrimitive(window, QStringLiteral("cylinder"), {{"x", mm(x)}, {"y", mm(y)}});
}

// A side panel opened as the module of a coming area opens its own, at the
// spot the simulation panel will take; found again by its name.
inline app::SidePanel* openScratchSidePanel(app::MainWindow& window,
                                            const QString& name = QStringLiteral("scratch")) {
  auto* panel = new app::SidePanel(QStringLiteral("PROBE"), true, window.context().viewerArea(),
                                   {.rank = 40, .heightCap = 788, .heightFloor = 328});
  panel->setObjectName(name);
  app::openSidePanel(window.context(), panel, name);
  return panel;
}

inline bool sidePanelOpen(const app::MainWindow& window, const QString& name = QStringLiteral("scratch")) {
  return window.context().viewerArea()->findChild<app::SidePanel*>(name) != nullptr;
}

}  // namespace tvk::test
