#include "app/startup/KernelMessages.h"

#include "app/platform/CrashLog.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <TCollection_AsciiString.hxx>

#include <QtGlobal>

#include <cstdio>

namespace tvk::app {

namespace {

// The kernel's warnings and failures go into the run's log (when it is on)
// instead of the terminal, without the colour codes of its stream printer.
class LogPrinter : public Message_Printer {
 protected:
  void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override {
    if (gravity < Message_Warning) return;
    diagnostics::log(QStringLiteral("Kernel: ") + QString::fromUtf8(text.ToCString()).simplified());
  }
};

QtMessageHandler qtDefaultHandler = nullptr;

void qtMessageOffTerminal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("Tarvik")) || qEnvironmentVariableIsSet("QT_FORCE_STDERR_LOGGING")) {
    if (qtDefaultHandler) qtDefaultHandler(type, context, text);
    return;
  }
  // Qt ends the process after a fatal message: the cause goes out with it.
  if (type == QtFatalMsg) std::fprintf(stderr, "Tarvik: Abbruch durch Qt: %s\n", text.toUtf8().constData());
}

}  // namespace

void routeQtMessagesOffTerminal() {
  qtDefaultHandler = qInstallMessageHandler(qtMessageOffTerminal);
}

void routeKernelMessagesToLog() {
  const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
  messenger->ChangePrinters().Clear();
  messenger->AddPrinter(new LogPrinter());
}

}  // namespace tvk::app
