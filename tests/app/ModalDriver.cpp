#include "tests/app/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {

namespace {

constexpr int kGiveUpMs = 5000;
constexpr int kLookMs = 10;

void lookForDialog(std::shared_ptr<std::function<void(QDialog*)>> action, int triesLeft) {
  QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog) {
    if (triesLeft > 0)
      QTimer::singleShot(kLookMs, [action, triesLeft] { lookForDialog(action, triesLeft - 1); });
    else
      ADD_FAILURE() << "no modal dialog appeared";
    return;
  }
  (*action)(dialog);
  QTimer::singleShot(kGiveUpMs, [dialog] {
    if (dialog && dialog->isVisible()) dialog->reject();
  });
}

}  // namespace

void answerNextDialog(std::function<void(QDialog*)> action) {
  auto shared = std::make_shared<std::function<void(QDialog*)>>(std::move(action));
  QTimer::singleShot(0, [shared] { lookForDialog(shared, kGiveUpMs / kLookMs); });
}

}  // namespace tvk::test
