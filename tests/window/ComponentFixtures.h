// An assembly of two equal blocks as components, and how a component's name
// reads, for window tests of the assembly tools.
#pragma once

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"

#include <BRepPrimAPI_MakeBox.hxx>

namespace tvk::test {

// A text naming a component as a reader sees it: without the invisible word
// joiners that keep the name on one line, and their non-breaking blanks read
// as blanks.
inline QString readText(QString text) {
  return text.remove(QChar(0x2060)).replace(QChar(0x00A0), u' ');
}

// A new document with two blocks of length × depth × height named by the
// pattern (%1: 1, 2), the second half a length beside the first; the first
// is fixed.
inline void twoBlocks(app::MainWindow& window, const QString& name, double length, double depth,
                      double height) {
  app::DocumentController& controller = *window.context().document();
  controller.newDocument();
  model::Document& doc = controller.document();
  for (int id : {1, 2}) {
    model::Component c;
    c.id = id;
    c.name = name.arg(id);
    c.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(length, depth, height).Shape());
    c.grounded = id == 1;
    c.m[3] = 1.5 * length * (id - 1);
    doc.components.push_back(c);
  }
  doc.nextId = 2;
  controller.commit(QStringLiteral("Aufbau"));
}

}  // namespace tvk::test
