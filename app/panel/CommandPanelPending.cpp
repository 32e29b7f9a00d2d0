#include "app/panel/CommandPanelPending.h"

namespace tvk::app {

CommandPanelPending::CommandPanelPending(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("CommandPanel"));
  setFixedWidth(320);
  hide();
}

void CommandPanelPending::open(int feature) {
  featureId = feature;
  show();
}

void CommandPanelPending::apply() {
  featureId = 0;
  Q_EMIT finished();
}

void CommandPanelPending::cancel() {
  featureId = 0;
  Q_EMIT finished();
}

void CommandPanelPending::toggleFeature(int feature) {
  Q_UNUSED(feature);
}

}  // namespace tvk::app
