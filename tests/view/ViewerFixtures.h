// A 3D view shown on the X server, boxes to put into it, and small measures
// of its camera and frames.
#pragma once

#include "app/view/Viewer.h"

#include <AIS_AnimationCamera.hxx>
#include <AIS_Shape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace tvk::test {

// Shown at the given size with its first frame drawn.
inline void showViewer(app::Viewer& viewer, QSize size = QSize(800, 600)) {
  viewer.resize(size);
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  viewer.grabImage();
  ASSERT_TRUE(viewer.firstFrameDone);
}

inline Handle(AIS_Shape) addBox(app::Viewer& viewer, double size, const gp_Pnt& corner = gp::Origin()) {
  Handle(AIS_Shape) box = new AIS_Shape(BRepPrimAPI_MakeBox(corner, size, size, size).Shape());
  viewer.context->Display(box, AIS_Shaded, 0, false);
  viewer.requestRedraw();
  return box;
}

// Runs the controller's pending input through one frame.
inline void flush(app::Viewer& viewer) {
  viewer.grabImage();
}

// Moves onto the model point as the mouse does and clicks it with the left button.
inline void clickPoint(app::Viewer& viewer, const gp_Pnt& point) {
  const QPoint at = viewer.projectToWidget(point);
  viewer.context->MoveTo(at.x(), at.y(), viewer.view, false);
  for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewer, &event);
    flush(viewer);
  }
}

inline gp_Dir viewDirection(const app::Viewer& viewer) {
  return viewer.view->Camera()->Direction();
}

inline double viewScale(const app::Viewer& viewer) {
  return viewer.view->Camera()->Scale();
}

inline bool lightIsOn(const app::Viewer& viewer, const Handle(V3d_Light) & light) {
  for (V3d_ListOfLightIterator it(viewer.v3dViewer->ActiveLightIterator()); it.More(); it.Next())
    if (it.Value() == light) return true;
  return false;
}

inline int channelDistance(QRgb a, QRgb b) {
  return std::max(
      {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of the image within `tolerance` per channel of `colour`, inside `area`.
inline int countNear(const QImage& image, const QRect& area, QRgb colour, int tolerance) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (channelDistance(image.pixel(x, y), colour) <= tolerance) ++count;
  return count;
}

}  // namespace tvk::test
