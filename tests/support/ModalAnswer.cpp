#include "tests/support/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tvk::test {

namespace {

// A dialog that has not appeared after this many event-loop turns never will.
constexpr int kMaxTries = 2000;

QString plain(QString text) {
  return text.remove(QLatin1Char('&'));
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
  if (!modal || !modal->isVisible()) {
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

DesktopUrls::DesktopUrls() {
  QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

DesktopUrls::~DesktopUrls() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QString screenshotPath(const QString& fileName) {
  const QDir folder(QStringLiteral(TVK_SCREENS_DIR));
  folder.mkpath(QStringLiteral("."));
  return folder.filePath(fileName);
}

}  // namespace tvk::test
