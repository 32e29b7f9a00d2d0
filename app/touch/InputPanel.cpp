#include "app/touch/InputPanel.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace tvk::app::inputpanel {

namespace {
Calls counted;
}  // namespace

void show() {
  ++counted.shown;
  QGuiApplication::inputMethod()->show();
}

void hide() {
  ++counted.hidden;
  QGuiApplication::inputMethod()->hide();
}

Calls calls() {
  return counted;
}

void resetCalls() {
  counted = {};
}

}  // namespace tvk::app::inputpanel
