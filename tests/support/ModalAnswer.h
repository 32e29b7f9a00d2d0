// Answers the next modal dialog or message box in place of a user.
//
//   tvk::test::ModalAnswer answer(QStringLiteral("Bericht teilen"));
//   codeThatRunsABoxModally();          // returns once the button was clicked
//   EXPECT_TRUE(answer.seen().shown);
//   EXPECT_TRUE(answer.seen().text.startsWith(...));
//
// Construct it before the call that opens the dialog: a zero-delay timer then
// waits for the modal widget inside the dialog's own event loop, records what
// it shows (title, texts, buttons and, when asked, a picture), types the
// optional text into its first line edit and clicks the button whose text
// (without "&" markers) is the given one. A dialog without such a button is
// rejected, and the recorded button list tells the test what it offered.
// Answers one dialog only; use one object per expected dialog.
//
// Opened files, folders and web addresses go to the desktop's handlers;
// DesktopUrls catches them instead, for as long as it lives.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDialog;
class QTimer;

namespace tvk::test {

struct ModalSeen {
  bool shown = false;
  QString title;
  QString text;             // a message box's main text
  QString informativeText;  // a message box's informative text
  QStringList buttons;      // button texts as shown, without "&"
  QString defaultButton;
  QImage picture;  // only when a screenshot was asked for
};

class ModalAnswer : public QObject {
  Q_OBJECT

 public:
  explicit ModalAnswer(const QString& button, const QString& text = {});
  ~ModalAnswer() override;
  // Also grabs the dialog as a picture and writes it as PNG into the build's
  // screens folder under this name.
  void screenshot(const QString& fileName);
  const ModalSeen& seen() const { return seen_; }

 private:
  void poll();
  QString button_;
  QString text_;
  QString screenshot_;
  ModalSeen seen_;
  QTimer* timer_;
  int tries_ = 0;
};

// Catches what the program asks the desktop to open through "file", "http"
// and "https" URLs.
class DesktopUrls : public QObject {
  Q_OBJECT

 public:
  DesktopUrls();
  ~DesktopUrls() override;
  const QList<QUrl>& opened() const { return opened_; }

  Q_INVOKABLE void open(const QUrl& url) { opened_.append(url); }

 private:
  QList<QUrl> opened_;
};

// For tests that drive a dialog by hand (keys, typing) instead of one button:
// runs the action on the next modal dialog once it is shown. A dialog that
// does not appear within a few seconds fails the test, and one the action
// leaves open is rejected after a few seconds, so that a failing test ends
// instead of waiting for a user.
void answerNextDialog(std::function<void(QDialog*)> action);

// build/screens/<fileName>; the folder is created.
QString screenshotPath(const QString& fileName);

}  // namespace tvk::test
