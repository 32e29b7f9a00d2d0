#include "app/theme/ValueWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace tvk::app {

namespace {

// A slider sets a value as a spin box does; a scroll bar is what the wheel
// is meant for.
bool isValueField(const QObject* object) {
  return qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object) ||
         (qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object));
}

bool insideScrollArea(const QWidget* widget) {
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(parent)) return true;
    if (parent->isWindow()) break;
  }
  return false;
}

class ValueWheelRule : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isValueField(watched)) return false;
    auto* field = static_cast<QWidget*>(watched);
    // A field that the wheel gave the focus would take the next notch: the
    // wheel no longer focuses one, a click or the tab key does.
    if (event->type() == QEvent::Polish && field->focusPolicy() == Qt::WheelFocus)
      field->setFocusPolicy(Qt::StrongFocus);
    if (event->type() == QEvent::Wheel && !field->hasFocus() && insideScrollArea(field)) {
      // Ignored and handled: the application hands the wheel on to the
      // parents, up to the scroll area.
      event->ignore();
      return true;
    }
    return false;
  }
};

}  // namespace

void installValueWheelRule(QApplication& app) {
  static const QString name = QStringLiteral("tvkValueWheelRule");
  if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* rule = new ValueWheelRule(&app);
  rule->setObjectName(name);
  app.installEventFilter(rule);
}

}  // namespace tvk::app
