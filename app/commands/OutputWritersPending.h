// Stand-in for the file writer of a later subsystem: the assembly
// instructions. It returns an empty text on success, else a German error;
// empty until the writer exists, and replaceable, so that the command around
// it can be driven.
#pragma once

#include <QString>

#include <functional>

namespace tvk::app {

class MainWindow;

extern std::function<QString(MainWindow*, const QString& path)> writeAssemblyInstructions;

}  // namespace tvk::app
