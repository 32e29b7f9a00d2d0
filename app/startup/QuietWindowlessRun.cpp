// Kept apart from the routing into the run's log, which reaches the crash log
// and through it the widgets: the conversion program links this file alone.
#include "app/startup/KernelMessages.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>

#include <QtGlobal>

#include <iostream>

namespace tvk::app {

void quietWindowlessRun() {
  Message::DefaultMessenger()->ChangePrinters().Clear();
  for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) stream->setstate(std::ios_base::badbit);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

}  // namespace tvk::app
