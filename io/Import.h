// The single entry for reading foreign model files into bodies.
#pragma once

#include "io/ImportResult.h"

#include <QString>

#include <functional>

namespace tvk::io {

// Filter text of the file-open dialogs; it also lists the native part and
// assembly files, which those dialogs open themselves.
QString importFilter();

// Whether the file name's suffix names a foreign format that importShapes reads.
bool isImportable(const QString& path);

// Reads the file with the reader its suffix names. Never throws: every failure
// ends in ok false and a German error text. stop (when set) is asked on the
// reading thread while the readers that can stop run; once it says so, the
// import ends with kImportStopped and no bodies.
ImportResult importShapes(const QString& path, const ProgressCallback& progress = {},
                          const std::function<bool()>& stop = {});

}  // namespace tvk::io
