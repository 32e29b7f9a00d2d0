#include "app/startup/KernelMessages.h"

#include "app/platform/CrashLog.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <TCollection_AsciiString.hxx>

#include <QtGlobal>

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

}  // namespace

void routeKernelMessagesToLog() {
  const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
  messenger->ChangePrinters().Clear();
  messenger->AddPrinter(new LogPrinter());
}

}  // namespace tvk::app
