// A double click as a user's mouse delivers it: press and release, then the
// double-click event and its release. QTest's own double click sends the
// double-click event alone and leaves the button held.
#pragma once

#include <QPoint>
#include <QTest>

namespace tvk::test {

inline void doubleClick(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(widget, button, {}, pos);
  QTest::mouseDClick(widget, button, {}, pos);
  QTest::mouseRelease(widget, button, {}, pos);
}

}  // namespace tvk::test
