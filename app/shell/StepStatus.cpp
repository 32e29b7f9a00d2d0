#include "app/shell/StepStatus.h"

#include <QLabel>

namespace tvk::app {

namespace {

const QString kUndone = QStringLiteral("Rückgängig: ");
const QString kRedone = QStringLiteral("Wiederholt: ");

}  // namespace

QString stepStatusText(bool undone, const QString& label) {
  return (undone ? kUndone : kRedone) + label;
}

void forgetStepStatus(QLabel& status) {
  const QString text = status.text();
  if (text.startsWith(kUndone) || text.startsWith(kRedone)) status.setText(QStringLiteral("Bereit"));
}

}  // namespace tvk::app
