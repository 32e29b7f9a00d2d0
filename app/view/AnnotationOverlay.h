// The transparent layer over the 3D view that draws the document's 3D
// annotations and review comments as flat graphics: leader lines, dots,
// numbered circles and label boxes at the screen positions of their model
// points. Everything is read anew at every paint (settings, records, camera),
// so the labels follow every orbit, pan and zoom; it repaints after every
// frame of the view. Mouse events pass through to the view below.
#pragma once

#include "app/view/DocumentSource.h"

#include <Graphic3d_Camera.hxx>
#include <gp_Pnt.hxx>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <functional>

class QPainter;

namespace tvk::app {

class Viewer;

class AnnotationOverlay : public QWidget {
 public:
  // The view's camera; null while the view has none (before its graphics
  // are up).
  using CameraSource = std::function<Handle(Graphic3d_Camera)()>;

  // What one paint shows and how.
  struct Look {
    bool annotations = true;  // setting "pmi/visible"
    bool comments = true;     // setting "comments/visible"
    QFont font;               // pixel size 12
    QColor background;        // label fill, drawn at 0.88 opacity
  };

  // parent is the view widget; the overlay covers it.
  AnnotationOverlay(DocumentSource document, CameraSource camera, QWidget* parent);
  ~AnnotationOverlay() override;
  // The camera of the viewer's view, null while it has none.
  static CameraSource cameraOf(Viewer* viewer);

  // Screen position of a model point for a camera and a paint area in
  // logical pixels; points behind the camera or outside land where the
  // formula puts them.
  static QPointF project(const Graphic3d_Camera& camera, int width, int height, const gp_Pnt& point);
  // Whether a paint would show anything at all.
  static bool hasContent(const model::Document& document, const Look& look);
  // Everything, annotations first, comments above them.
  static void paint(QPainter& painter, const model::Document& document, const Graphic3d_Camera& camera,
                    QSize size, const Look& look);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DocumentSource document_;
  CameraSource camera_;
};

}  // namespace tvk::app
