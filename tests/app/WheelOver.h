// The mouse wheel as the window system delivers it, for tests of what takes it.
#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace tvk::test {

// Notches of the wheel (up for a positive count) over the centre of the
// widget: to the widget under the pointer and, when that one leaves it, on
// to its parents.
inline void wheelOver(QWidget* widget, int notches = 1) {
  QWidget* top = widget->window();
  const QPoint global = widget->mapToGlobal(widget->rect().center());
  QWidget* under = top->childAt(top->mapFromGlobal(global));
  if (!under) under = top;
  QWheelEvent wheel(QPointF(under->mapFromGlobal(global)), QPointF(global), QPoint(),
                    QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent would mark it as the program's own, which stays where it is sent.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(under, &wheel);
}

}  // namespace tvk::test
