#include "tests/app/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace tvk::test {

namespace {

constexpr int kGiveUpMs = 5000;

}  // namespace

void answerNextDialog(std::function<void(QDialog*)> action) {
  QTimer::singleShot(0, [action = std::move(action)] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    action(dialog);
    QTimer::singleShot(kGiveUpMs, [dialog] {
      if (dialog && dialog->isVisible()) dialog->reject();
    });
  });
}

}  // namespace tvk::test
