// A document with one box and a drawing window on it, for the drawing tests.
#pragma once

#include <QJsonObject>
#include <QPointer>

#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"

namespace tvk::test {

// One box of length (x) × width (y) × height (z) mm.
struct BoxDocument {
  explicit BoxDocument(double length = 50, double width = 30, double height = 20) {
    const auto mm = [](double v) { return QStringLiteral("%1 mm").arg(v); };
    controller.document().addFeature(
        QStringLiteral("box"),
        QJsonObject{{"length", mm(length)}, {"width", mm(width)}, {"height", mm(height)}}, -1);
    controller.commit(QStringLiteral("Quader"));
  }
  model::Document& document() { return controller.document(); }
  int bodyId() { return document().finalState.bodies.begin()->first; }
  app::DocumentController controller;
};

// A view of the type with its box centred at (x, y) on the sheet.
inline drawing::View view(int id, int type, double x = 100, double y = 100) {
  drawing::View v;
  v.id = id;
  v.type = type;
  v.x = x;
  v.y = y;
  return v;
}

// A window as the main window makes it (closing it deletes it), deleted at
// the end of the scope unless it was closed.
struct WindowGuard {
  explicit WindowGuard(app::DocumentController& controller)
      : window(new app::DrawingWindow(&controller, 0, nullptr)) {}
  ~WindowGuard() { delete window.data(); }
  app::DrawingWindow* operator->() { return window.data(); }
  app::DrawingWindow& operator*() { return *window; }
  QPointer<app::DrawingWindow> window;
};

// A window on a document without bodies whose sheet holds one front view at
// (x, y), no dimensions or notes and the scale 1:1. Without bodies nothing is
// projected, so a test may put a projection of its own into the cache.
struct OneViewWindow {
  app::DocumentController controller;
  WindowGuard w{controller};

  drawing::Sheet& sheet() { return w->currentSheet(); }
  void oneView(double x, double y) {
    drawing::Sheet& s = w->currentSheet();
    s.views = {view(1, drawing::ViewFront, x, y)};
    s.dims.clear();
    s.notes.clear();
    s.scale = 1;
    s.next = 2;
  }
};

}  // namespace tvk::test
