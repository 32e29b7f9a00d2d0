// Stand-ins for two file writers of later subsystems: the assembly
// instructions and the sheet-metal flat pattern as DXF. Each returns an empty
// text on success, else a German error; empty until the writer exists, and
// replaceable, so that the commands around them can be driven.
#pragma once

#include <QString>

#include <functional>

namespace tvk::app {

class DocumentController;
class WindowContext;

extern std::function<QString(WindowContext*, const QString& path)> writeAssemblyInstructions;
extern std::function<QString(DocumentController*, const QString& path)> exportFlatPatternDxf;

}  // namespace tvk::app
