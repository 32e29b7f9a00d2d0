// A window with value fields for the keypad and touch-support tests, with
// the environment switches set for the test's life and taps made of
// synthetic touch events.
#pragma once

#include "app/touch/InputPanel.h"
#include "app/touch/NumPad.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tvk::test {

// Sets or removes an environment variable for the life of the object; the
// keypad reads its switch again on both ends.
class EnvSwitch {
 public:
  EnvSwitch(const char* name, const char* value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
    app::numpad::rereadEnvironment();
  }
  ~EnvSwitch() {
    if (old_)
      qputenv(name_, *old_);
    else
      qunsetenv(name_);
    app::numpad::rereadEnvironment();
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

inline QPointingDevice* touchScreen() {
  static QPointingDevice* device = QTest::createTouchDevice();
  return device;
}

// A finger down and up at the middle of the widget.
inline void tap(QWidget* widget, int holdMs = 0) {
  const QPoint centre = widget->rect().center();
  QTest::touchEvent(widget->window(), touchScreen()).press(0, centre, widget);
  if (holdMs > 0) QTest::qWait(holdMs);
  QTest::touchEvent(widget->window(), touchScreen()).release(0, centre, widget);
  QCoreApplication::processEvents();
}

// A top-level window of the given size with a value field at the given place.
struct FieldWindow {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QLineEdit* field = nullptr;

  FieldWindow(QSize size, QRect fieldRect) {
    window->resize(size);
    field = new QLineEdit(window.get());
    field->setObjectName(QStringLiteral("ValueEdit"));
    field->setGeometry(fieldRect);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  ~FieldWindow() { app::numpad::hide(); }

  QWidget* pad() const { return window->findChild<QWidget*>(QStringLiteral("TvkNumPad")); }
  bool padShown() const { return pad() && pad()->isVisible(); }
  // The pad's button with this text or accessible name.
  QToolButton* key(const QString& label) const {
    for (QToolButton* button : pad()->findChildren<QToolButton*>())
      if ((button->text() == label || button->accessibleName() == label) && button->isVisible())
        return button;
    return nullptr;
  }
  // Focuses the field and shows the keypad for it, as touch support does.
  void open() {
    QApplication::setActiveWindow(window.get());
    field->setFocus(Qt::MouseFocusReason);
    app::numpad::showFor(field);
  }
};

}  // namespace tvk::test
