// Stand-in for the file writer of a later subsystem: the sheet-metal flat
// pattern as DXF. It returns an empty text on success, else a German error;
// empty until the writer exists, and replaceable, so that the command around
// it can be driven.
#pragma once

#include <QString>

#include <functional>

namespace tvk::app {

class DocumentController;

extern std::function<QString(DocumentController*, const QString& path)> exportFlatPatternDxf;

}  // namespace tvk::app
