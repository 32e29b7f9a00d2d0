// Boxes and cylinders in the shown window's document, and what the window
// last told the user.
#pragma once

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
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
  app::DocumentController* controller = window.documentController;
  params.insert(QStringLiteral("op"), QStringLiteral("new"));
  const int feature = controller->document().addFeature(type, params, -1)->id;
  controller->commit(QStringLiteral("Körper erstellen"));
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

}  // namespace tvk::test
