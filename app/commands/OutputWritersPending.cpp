#include "app/commands/OutputWritersPending.h"

namespace tvk::app {

std::function<QString(MainWindow*, const QString& path)> writeAssemblyInstructions;

}  // namespace tvk::app
