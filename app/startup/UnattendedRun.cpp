#include "app/startup/UnattendedRun.h"

#include "app/startup/CommandLine.h"
#include "app/startup/Console.h"
#include "app/startup/GraphicsMode.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressDialog>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace tvk::app {

namespace {

const char kNoDisplay[] =
    "Tarvik: Keine grafische Anzeige erreichbar – das Programmfenster kann nicht geöffnet werden "
    "(Umwandlungen ohne Fenster: --convert, --batch)\n";

void reportNoDisplay() {
  std::fputs(kNoDisplay, stderr);
  std::fflush(stderr);
}

bool anyArgumentStartsWith(int argc, char** argv, std::initializer_list<const char*> prefixes) {
  for (int i = 1; i < argc; ++i) {
    for (const char* prefix : prefixes) {
      if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    }
  }
  return false;
}

struct HeldMessage {
  QtMsgType type;
  QString text;
  QByteArray file, function, category;
};

struct Watch {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  std::function<void()> beforeEnd;
  std::vector<HeldMessage> held;
};

Watch& watch() {
  static Watch instance;
  return instance;
}

struct ModalOutcome {
  QString resultLine;  // empty: "Fehler: …" and a missing precondition
  int status = kMissingPrecondition;
};

ModalOutcome& modalOutcome() {
  static ModalOutcome instance;
  return instance;
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The platform found no display: the process cannot go on, but it ends
    // with its own line instead of an abort.
    if (watch().beforeEnd) watch().beforeEnd();
    reportNoDisplay();
    ::_exit(1);
  }
  Watch& w = watch();
  const std::lock_guard<std::mutex> lock(w.mutex);
  HeldMessage message{type, text, context.file, context.function, context.category};
  w.held.push_back(std::move(message));
}

// The texts a dialog shows, in the order they were made, as one line. A
// heading that repeats the window's title (a format's name over an import
// failure) is no part of the message and would trail after it.
QString dialogText(const QDialog& dialog) {
  QStringList parts;
  const QString title = dialog.windowTitle().simplified();
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    const QString text = label->text().simplified();
    if (!text.isEmpty() && !label->isHidden() && text != title) parts.append(text);
  }
  if (parts.isEmpty()) parts.append(dialog.windowTitle());
  return parts.join(QStringLiteral(": "));
}

class ModalAnswer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      // A dialog run by exec() waits for its answer; a progress dialog shown
      // while work runs waits for nobody.
      const auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->testAttribute(Qt::WA_ShowModal) &&
          !qobject_cast<const QProgressDialog*>(dialog)) {
        const ModalOutcome& outcome = modalOutcome();
        if (!outcome.resultLine.isEmpty()) {
          printError(outcome.resultLine + QStringLiteral(" – ") + dialogText(*dialog));
          endRunNow(outcome.status);
        }
        printError(QStringLiteral("Fehler: ") + dialogText(*dialog));
        endRunNow(kMissingPrecondition);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

std::optional<int> refuseWindowWithoutDisplay(int argc, char** argv) {
  // Windowless runs, and the parser's answers, go without a display.
  if (anyArgumentStartsWith(argc, argv, {"--convert", "--batch", "--render-icon", "--macro"}))
    return std::nullopt;
  QCommandLineParser parser;
  if (!parseArguments(parser, argc, argv) || parser.isSet(QStringLiteral("help")) ||
      parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version")))
    return std::nullopt;
  // The 3D view opens its own connection to the X server the DISPLAY names;
  // a platform that draws nowhere leaves it nothing to draw in.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool drawsNowhere = platform.startsWith("offscreen") || platform.startsWith("minimal");
  if (!qEnvironmentVariableIsEmpty("DISPLAY") && !drawsNowhere) return std::nullopt;
  reportNoDisplay();
  return 1;
}

DisplayConnectionWatch::DisplayConnectionWatch(std::function<void()> beforeEnd) {
  watch().beforeEnd = std::move(beforeEnd);
  watch().previous = qInstallMessageHandler(holdMessage);
}

DisplayConnectionWatch::~DisplayConnectionWatch() {
  Watch& w = watch();
  qInstallMessageHandler(w.previous);
  w.beforeEnd = {};
  std::vector<HeldMessage> held;
  {
    const std::lock_guard<std::mutex> lock(w.mutex);
    held.swap(w.held);
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(), 0,
                                     message.function.isEmpty() ? nullptr : message.function.constData(),
                                     message.category.isEmpty() ? nullptr : message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
}

bool runEndsByItself(const QCommandLineParser& parser) {
  for (const char* option : {"screenshot", "render", "turntable", "drawing-export", "simulate", "analysis",
                             "instructions", "cam", "topopt-demo", "doc-extras"}) {
    if (parser.isSet(QLatin1String(option))) return true;
  }
  return false;
}

void answerModalDialogsOnStandardError(QApplication& app) {
  app.installEventFilter(new ModalAnswer(&app));
}

void reportModalDialogsAs(const QString& resultLine, int status) {
  modalOutcome() = {resultLine, status};
}

}  // namespace tvk::app
