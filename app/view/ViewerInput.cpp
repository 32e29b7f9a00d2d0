// How mouse, wheel, keys, touch and native gestures reach the view's
// controller, the editor that has taken over the view, or the context menu.
#include "app/view/InputHandler.h"
#include "app/view/Viewer.h"
#include "sketch/Angles.h"

#include <StdSelect_ViewerSelector3d.hxx>

#include <QDateTime>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace tvk::app {

namespace {

// Beyond this many logical pixels (Manhattan) a captured press becomes a drag.
constexpr int kDragThreshold = 3;
// Beyond this many logical pixels a touch is no tap or long press.
constexpr double kTouchSlop = 10.0;
// Two taps closer than this in time (ms) and space (logical px) are a double tap.
constexpr qint64 kDoubleTapMs = 349;
constexpr double kDoubleTapDistance = 30.0;
// The arrow keys' orbit step: 100/3 steps of π/400 are 15 degrees.
constexpr double kKeyOrbitStep = 100.0 / 3.0;
constexpr double kKeyPanPixels = 40.0;

Aspect_VKeyMouse toMouseButtons(Qt::MouseButtons buttons) {
  Aspect_VKeyMouse keys = Aspect_VKeyMouse_NONE;
  if (buttons & Qt::LeftButton) keys |= Aspect_VKeyMouse_LeftButton;
  if (buttons & Qt::MiddleButton) keys |= Aspect_VKeyMouse_MiddleButton;
  if (buttons & Qt::RightButton) keys |= Aspect_VKeyMouse_RightButton;
  return keys;
}

Aspect_VKeyFlags toKeyFlags(Qt::KeyboardModifiers modifiers) {
  Aspect_VKeyFlags flags = Aspect_VKeyFlags_NONE;
  if (modifiers & Qt::ShiftModifier) flags |= Aspect_VKeyFlags_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= Aspect_VKeyFlags_CTRL;
  if (modifiers & Qt::AltModifier) flags |= Aspect_VKeyFlags_ALT;
  return flags;
}

// A gesture map key: mouse buttons with modifier flags.
constexpr unsigned int withFlags(unsigned int buttons, unsigned int flags) {
  return buttons | flags;
}

Qt::MouseButton capturedQtButton(int captured) {
  return captured == 1 ? Qt::LeftButton : captured == 2 ? Qt::RightButton : Qt::NoButton;
}

}  // namespace

Graphic3d_Vec2i Viewer::devicePoint(const QPointF& pos) const {
  const qreal ratio = devicePixelRatioF();
  return Graphic3d_Vec2i(static_cast<int>(pos.x() * ratio), static_cast<int>(pos.y() * ratio));
}

bool Viewer::viewCubeAt(const QPoint& pos) const {
  if (!viewCubeVisible || viewCube.IsNull() || !viewCubeArea().contains(pos) ||
      !context->IsDisplayed(viewCube))
    return false;
  // The selector alone: the context's detected owner, which the hover and
  // the next click go by, stays as it is.
  const Graphic3d_Vec2i at = devicePoint(pos);
  const Handle(StdSelect_ViewerSelector3d)& selector = context->MainSelector();
  selector->Pick(at.x(), at.y(), view);
  for (int i = 1; i <= selector->NbPicked(); ++i)
    if (selector->Picked(i)->Selectable() == viewCube) return true;
  return false;
}

void Viewer::applyMouseGestures() {
  AIS_MouseGestureMap& map = ChangeMouseGestureMap();
  map.Clear();
  const bool middleOrbits = navigationStyle == 0;
  map.Bind(Aspect_VKeyMouse_MiddleButton, middleOrbits ? AIS_MouseGesture_RotateOrbit : AIS_MouseGesture_Pan);
  map.Bind(withFlags(Aspect_VKeyMouse_MiddleButton, Aspect_VKeyFlags_SHIFT),
           middleOrbits ? AIS_MouseGesture_Pan : AIS_MouseGesture_RotateOrbit);
  map.Bind(withFlags(Aspect_VKeyMouse_MiddleButton, Aspect_VKeyFlags_CTRL), AIS_MouseGesture_Zoom);
  map.Bind(Aspect_VKeyMouse_RightButton, AIS_MouseGesture_RotateOrbit);
  map.Bind(withFlags(Aspect_VKeyMouse_RightButton, Aspect_VKeyFlags_SHIFT), AIS_MouseGesture_Pan);
  map.Bind(withFlags(Aspect_VKeyMouse_RightButton, Aspect_VKeyFlags_CTRL), AIS_MouseGesture_Zoom);
  for (const unsigned int flags : {Aspect_VKeyFlags_NONE, Aspect_VKeyFlags_SHIFT, Aspect_VKeyFlags_CTRL})
    map.Bind(withFlags(Aspect_VKeyMouse_LeftButton, flags), AIS_MouseGesture_SelectRectangle);
  // Ctrl adds to the selection and takes away from it as Shift does: the
  // panels' hints offer both ("Strg/Umschalt für mehrere"), and the kernel
  // binds only Shift.
  AIS_MouseSelectionSchemeMap& schemes = ChangeMouseSelectionSchemes();
  for (const unsigned int flags :
       {unsigned(Aspect_VKeyFlags_CTRL), unsigned(Aspect_VKeyFlags_CTRL | Aspect_VKeyFlags_SHIFT)})
    schemes.Bind(withFlags(Aspect_VKeyMouse_LeftButton, flags), AIS_SelectionScheme_XOR);
}

void Viewer::setNavigationStyle(int style) {
  navigationStyle = style;
  applyMouseGestures();
}

void Viewer::setPanMode(bool on) {
  panMode = on;
  setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void Viewer::orbitBy(double dx, double dy) {
  const Handle(Graphic3d_Camera)& camera = view->Camera();
  const gp_Pnt pivot = view->GravityPoint();
  const gp_Dir up = camera->Up();
  const gp_Dir right = camera->Direction().Crossed(up);
  gp_Trsf aboutUp, aboutRight;
  aboutUp.SetRotation(gp_Ax1(pivot, up), -dx * M_PI / 400.0);
  aboutRight.SetRotation(gp_Ax1(pivot, right), -dy * M_PI / 400.0);
  camera->Transform(aboutRight * aboutUp);
  fitDepth();
  requestRedraw();
}

void Viewer::panDevicePixels(double dx, double dy) {
  view->Pan(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)), 1.0, true);
  requestRedraw();
}

void Viewer::panBy(double dx, double dy) {
  const qreal ratio = devicePixelRatioF();
  panDevicePixels(dx * ratio, -dy * ratio);
}

void Viewer::zoomBy(double factor) {
  if (!(factor > 0)) return;
  view->SetZoom(factor, true);
  fitDepth();
  requestRedraw();
}

void Viewer::sendMouseEvent(QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
                            Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, mapToGlobal(pos), button, buttons, Qt::NoModifier,
                    QPointingDevice::primaryPointingDevice());
  switch (type) {
    case QEvent::MouseButtonPress:
      mousePressEvent(&event);
      break;
    case QEvent::MouseButtonRelease:
      mouseReleaseEvent(&event);
      break;
    case QEvent::MouseButtonDblClick:
      mouseDoubleClickEvent(&event);
      break;
    default:
      mouseMoveEvent(&event);
      break;
  }
}

void Viewer::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::OtherFocusReason);
  pressPos = event->position().toPoint();
  pressButton = event->button();
  dragStarted = false;
  if (panMode && event->button() == Qt::LeftButton) {
    capturedButton = 1;
    return;
  }
  // The cube turns the view whatever tool an editor holds: a click on it is
  // never a point of a sketch.
  pressOnCube = event->button() == Qt::LeftButton && viewCubeAt(pressPos);
  if (inputHandler && event->button() == Qt::LeftButton && !pressOnCube && inputHandler->mousePress(event))
    return;
  // The controller sees a right press only once it becomes a drag: a click
  // asks for the context menu instead.
  if (event->button() == Qt::RightButton) {
    capturedButton = 2;
    return;
  }
  if (UpdateMouseButtons(devicePoint(event->position()), toMouseButtons(event->buttons()),
                         toKeyFlags(event->modifiers()), false))
    update();
}

void Viewer::mouseMoveEvent(QMouseEvent* event) {
  if (capturedButton != 0 && (event->buttons() & capturedQtButton(capturedButton))) {
    const Aspect_VKeyFlags flags = toKeyFlags(event->modifiers());
    if (!dragStarted) {
      if ((event->position().toPoint() - pressPos).manhattanLength() <= kDragThreshold) return;
      dragStarted = true;
      setCursor(event->modifiers() & Qt::ShiftModifier ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
      UpdateMouseButtons(devicePoint(pressPos), Aspect_VKeyMouse_RightButton, flags, false);
    }
    if (UpdateMousePosition(devicePoint(event->position()), Aspect_VKeyMouse_RightButton, flags, false))
      update();
    return;
  }
  // A held middle button navigates even while an editor has the view.
  if (inputHandler && inputHandler->mouseMove(event) && !(event->buttons() & Qt::MiddleButton)) return;
  if (UpdateMousePosition(devicePoint(event->position()), toMouseButtons(event->buttons()),
                          toKeyFlags(event->modifiers()), false))
    update();
  Q_EMIT hovered();
}

void Viewer::mouseReleaseEvent(QMouseEvent* event) {
  if (capturedButton != 0 && event->button() == capturedQtButton(capturedButton)) {
    const bool wasRight = capturedButton == 2;
    capturedButton = 0;
    if (dragStarted) {
      dragStarted = false;
      // Pan mode keeps showing that a left drag orbits.
      setCursor(panMode ? Qt::OpenHandCursor : Qt::ArrowCursor);
      if (UpdateMouseButtons(devicePoint(event->position()), Aspect_VKeyMouse_NONE,
                             toKeyFlags(event->modifiers()), false))
        update();
    } else if (wasRight) {
      Q_EMIT contextMenuAt(event->globalPosition().toPoint());
    }
    return;
  }
  const bool cubeClick = event->button() == Qt::LeftButton && std::exchange(pressOnCube, false);
  if (inputHandler && event->button() == Qt::LeftButton && !cubeClick && inputHandler->mouseRelease(event))
    return;
  if (UpdateMouseButtons(devicePoint(event->position()), toMouseButtons(event->buttons()),
                         toKeyFlags(event->modifiers()), false))
    update();
}

void Viewer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (inputHandler && inputHandler->mouseDoubleClick(event)) return;
  QOpenGLWidget::mouseDoubleClickEvent(event);
}

void Viewer::wheelEvent(QWheelEvent* event) {
  const QPoint pixel = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  const bool trackpad = (event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad) ||
                        !pixel.isNull() || event->phase() != Qt::NoScrollPhase || angle.x() != 0 ||
                        angle.y() % 120 != 0;
  if (trackpad && !(event->modifiers() & Qt::ControlModifier) && touchpadOrbit) {
    QPointF delta = !pixel.isNull() ? QPointF(pixel) : QPointF(angle) / 4.0;
    if (event->inverted()) delta = -delta;
    if (event->modifiers() & Qt::ShiftModifier) {
      const qreal ratio = devicePixelRatioF();
      panDevicePixels(delta.x() * ratio, -delta.y() * ratio);
    } else {
      orbitBy(-delta.x(), -delta.y());
    }
    event->accept();
    return;
  }
  const double amount = (angle.y() != 0 ? angle.y() : angle.x()) / 8.0;
  if (UpdateZoom(Aspect_ScrollDelta(devicePoint(event->position()), amount))) update();
}

void Viewer::keyPressEvent(QKeyEvent* event) {
  if (inputHandler && inputHandler->keyPress(event)) return;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const double pan = kKeyPanPixels * devicePixelRatioF();
  switch (event->key()) {
    case Qt::Key_Left:
      shift ? panDevicePixels(-pan, 0) : orbitBy(-kKeyOrbitStep, 0);
      break;
    case Qt::Key_Right:
      shift ? panDevicePixels(pan, 0) : orbitBy(kKeyOrbitStep, 0);
      break;
    case Qt::Key_Up:
      shift ? panDevicePixels(0, pan) : orbitBy(0, -kKeyOrbitStep);
      break;
    case Qt::Key_Down:
      shift ? panDevicePixels(0, -pan) : orbitBy(0, kKeyOrbitStep);
      break;
    case Qt::Key_PageUp:
      zoomBy(1.25);
      break;
    case Qt::Key_PageDown:
      zoomBy(0.8);
      break;
    default:
      QOpenGLWidget::keyPressEvent(event);
      break;
  }
}

bool Viewer::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin: {
      // A single finger on an overlay belongs to the overlay.
      auto* touch = static_cast<QTouchEvent*>(event);
      if (touch->points().size() == 1) {
        QWidget* child = childAt(touch->points().first().position().toPoint());
        if (child && child != this) {
          event->ignore();
          return false;
        }
      }
      [[fallthrough]];
    }
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      handleTouch(static_cast<QTouchEvent*>(event));
      event->accept();
      return true;
    case QEvent::NativeGesture: {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      switch (gesture->gestureType()) {
        case Qt::PanNativeGesture:
          orbitBy(gesture->delta().x(), gesture->delta().y());
          return true;
        case Qt::ZoomNativeGesture:
          zoomBy(1.0 + gesture->value());
          return true;
        case Qt::SmartZoomNativeGesture:
          fitAll(true);
          return true;
        case Qt::RotateNativeGesture: {
          const Handle(Graphic3d_Camera)& camera = view->Camera();
          gp_Trsf roll;
          roll.SetRotation(gp_Ax1(camera->Center(), camera->Direction()), toRadians(gesture->value()));
          camera->Transform(roll);
          requestRedraw();
          return true;
        }
        default:
          break;
      }
      break;
    }
    case QEvent::FocusOut:
      ProcessFocus(false);
      break;
    default:
      break;
  }
  return QOpenGLWidget::event(event);
}

void Viewer::resetTouchState() {
  longPressTimer->stop();
  touchMoved = touchForwarding = twoFingerActive = longPressFired = false;
  pinchDistance = 0;
}

void Viewer::handleTouch(QTouchEvent* event) {
  if (event->type() == QEvent::TouchCancel) {
    if (touchForwarding) sendMouseEvent(QEvent::MouseButtonRelease, touchLast, Qt::LeftButton, Qt::NoButton);
    resetTouchState();
    return;
  }
  const QList<QEventPoint>& points = event->points();
  if (points.isEmpty()) return;

  if (points.size() >= 2) {
    const QPointF a = points[0].position();
    const QPointF b = points[1].position();
    const double distance = QLineF(a, b).length();
    const QPointF centre = (a + b) / 2.0;
    if (twoFingerActive) {
      if (pinchDistance > 1 && distance > 1) {
        view->SetZoom(distance / pinchDistance, true);
        fitDepth();
        requestRedraw();
      }
      panBy(centre.x() - pinchCentre.x(), centre.y() - pinchCentre.y());
    } else {
      twoFingerActive = true;
      longPressTimer->stop();
      if (touchForwarding) {
        sendMouseEvent(QEvent::MouseButtonRelease, touchLast, Qt::LeftButton, Qt::NoButton);
        touchForwarding = false;
      }
    }
    pinchDistance = distance;
    pinchCentre = centre;
    if (event->type() == QEvent::TouchEnd) resetTouchState();
    return;
  }

  const QPointF p = points.first().position();
  switch (event->type()) {
    case QEvent::TouchBegin:
      resetTouchState();
      touchStart = touchLast = p;
      longPressTimer->start();
      setFocus(Qt::OtherFocusReason);
      break;
    case QEvent::TouchUpdate:
      if (twoFingerActive) return;
      if (!touchMoved) {
        if (QLineF(p, touchStart).length() <= kTouchSlop) {
          touchLast = p;
          return;
        }
        touchMoved = true;
        longPressTimer->stop();
        if (inputHandler && !panMode) {
          touchForwarding = true;
          sendMouseEvent(QEvent::MouseMove, touchStart, Qt::NoButton, Qt::NoButton);
          sendMouseEvent(QEvent::MouseButtonPress, touchStart, Qt::LeftButton, Qt::LeftButton);
        }
      }
      if (touchForwarding)
        sendMouseEvent(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
      else
        orbitBy(p.x() - touchLast.x(), p.y() - touchLast.y());
      touchLast = p;
      break;
    case QEvent::TouchEnd:
      longPressTimer->stop();
      if (twoFingerActive || touchForwarding || touchMoved || longPressFired) {
        if (touchForwarding) sendMouseEvent(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
      } else {
        tap(p);
      }
      resetTouchState();
      break;
    default:
      break;
  }
}

void Viewer::tap(const QPointF& pos) {
  sendMouseEvent(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
  sendMouseEvent(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
  sendMouseEvent(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - lastTapTime <= kDoubleTapMs && QLineF(pos, lastTapPos).length() < kDoubleTapDistance) {
    if (inputHandler)
      sendMouseEvent(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    else
      fitAll(true);
    lastTapTime = 0;
    return;
  }
  lastTapTime = now;
  lastTapPos = pos;
}

void Viewer::onLongPress() {
  if (touchMoved || twoFingerActive || touchForwarding) return;
  longPressFired = true;
  // The object under the finger becomes the detected one for the menu.
  sendMouseEvent(QEvent::MouseMove, touchStart, Qt::NoButton, Qt::NoButton);
  Q_EMIT contextMenuAt(mapToGlobal(touchStart.toPoint()));
}

}  // namespace tvk::app
