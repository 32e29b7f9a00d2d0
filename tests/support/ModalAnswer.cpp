#include "tests/support/ModalAnswer.h"
#include "tests/TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {

namespace {

// A dialog that has not appeared after this many event-loop turns never will.
constexpr int kMaxTries = 2000;

QString plain(QString text) {
  return text.remove(QLatin1Char('&'));
}

constexpr int kGiveUpMs = 5000;
constexpr int kLookMs = 10;

void lookForDialog(std::shared_ptr<std::function<void(QDialog*)>> action, int triesLeft) {
  QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog || qobject_cast<QProgressDialog*>(dialog)) {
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

ModalAnswer::ModalAnswer(const QString& button, const QString& text)
    : button_(button), text_(text), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &ModalAnswer::poll);
  timer_->start();
}

ModalAnswer::~ModalAnswer() = default;

void ModalAnswer::screenshot(const QString& fileName) {
  screenshot_ = fileName;
}

void ModalAnswer::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // A progress dialog of a slow step asks nothing: it shows only on a busy machine.
  if (!modal || !modal->isVisible() || qobject_cast<QProgressDialog*>(modal)) {
    if (++tries_ < kMaxTries) timer_->start(tries_ < 100 ? 0 : 5);
    return;
  }
  seen_.shown = true;
  seen_.title = modal->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    seen_.text = box->text();
    seen_.informativeText = box->informativeText();
    if (box->defaultButton()) seen_.defaultButton = plain(box->defaultButton()->text());
  }
  QAbstractButton* chosen = nullptr;
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    seen_.buttons << plain(b->text());
    if (plain(b->text()) == button_) chosen = b;
  }
  if (!text_.isEmpty()) {
    if (auto* edit = modal->findChild<QLineEdit*>()) edit->setText(text_);
  }
  if (!screenshot_.isEmpty()) {
    modal->adjustSize();
    QApplication::processEvents();
    seen_.picture = modal->grab().toImage();
    seen_.picture.save(screenshotPath(screenshot_));
  }
  if (chosen)
    chosen->click();
  else if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

namespace {

const char* const kCaughtSchemes[] = {"file", "http", "https"};

}  // namespace

DesktopUrls::DesktopUrls() {
  for (const char* scheme : kCaughtSchemes)
    QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

DesktopUrls::~DesktopUrls() {
  for (const char* scheme : kCaughtSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

QString screenshotPath(const QString& fileName) {
  const QDir folder(QStringLiteral(TVK_SCREENS_DIR));
  folder.mkpath(QStringLiteral("."));
  return folder.filePath(fileName);
}

void answerNextDialog(std::function<void(QDialog*)> action) {
  auto shared = std::make_shared<std::function<void(QDialog*)>>(std::move(action));
  QTimer::singleShot(0, [shared] { lookForDialog(shared, kGiveUpMs / kLookMs); });
}

}  // namespace tvk::test
