// Reading the geometry of assembly components from files, with a process-wide
// cache that spares the recompute after every edit from loading them again.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "model/NamedShape.h"

class TopoDS_Shape;

namespace tvk::model {

// Whether the path names one of the program's own part or assembly files,
// judged by its suffix in any case.
bool isNativeFile(const QString& path);

// The shapes of a part or assembly file, a Solid Edge assembly or any foreign
// file the import reads, in the file's own coordinates, each with the
// appearance the file gives its body. Never throws: a file
// that is missing, unreadable or empty gives no shape and *message says why.
// What a file that did give shapes left out (a component that could not be
// loaded, a feature that failed, at any depth) goes into *leftOut, one German
// line each with its reason; when nothing is given, they also make up the
// message. An unchanged file (same time and size) comes from the cache.
std::vector<NamedShape> loadComponent(const QString& path, QString* message, QStringList* leftOut = nullptr);

// Why a component file that leads back into itself was not loaded.
QString selfReferenceText();

// Decoded embedded geometry, shared by equal texts; the null shape when the
// text does not decode.
TopoDS_Shape embeddedShape(const QString& blob);

}  // namespace tvk::model
