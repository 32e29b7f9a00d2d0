// The sheet-metal flat patterns of the open part as a DXF drawing for
// cutting: each pattern's contour on the visible layer and its bend lines on
// the centre-line layer, the patterns side by side along x.
#pragma once

#include <QString>

namespace tvk::app {

class DocumentController;

// Empty when the file was written, else the German message to show. Bodies
// whose plane record is not nine numbers or gives no axis system (a zero
// normal or x direction, or both parallel) are left out and move nothing.
QString exportFlatPatternDxf(const DocumentController& controller, const QString& path);

// The message export would give for a part without any flat pattern, else
// empty; asked before a file name is.
QString missingFlatPattern(const DocumentController& controller);

}  // namespace tvk::app
