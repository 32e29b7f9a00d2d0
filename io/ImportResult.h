// What an import hands back: the bodies read from a foreign file with their
// names and colours, and what the user is told about the file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <TopoDS_Shape.hxx>

#include <functional>

#include "io/DefaultBodyColor.h"

namespace tvk::io {

// Called while a long import runs with a percentage (0 to 100) and a short
// German text, which is empty when the kernel reports the progress. May be empty.
using ProgressCallback = std::function<void(int percent, const QString& text)>;

// The error of an import its caller stopped.
inline const QString kImportStopped = QStringLiteral("Import abgebrochen");

struct ImportedBody {
  QString name;
  TopoDS_Shape shape;  // already placed: instance locations are applied
  bool hasColor = false;
  // sRGB; the defaults stand for "no colour in the file", see hasColor.
  double r = kDefaultBodyRed, g = kDefaultBodyGreen, b = kDefaultBodyBlue;
  // Names of the enclosing assembly instances, outermost first, joined by "/".
  QString assemblyPath;
};

struct ImportResult {
  bool ok = false;  // at least one body was delivered
  QString error;    // why nothing could be imported
  QString note;     // what a successful import left out
  QList<ImportedBody> bodies;
  bool assembly = false;  // the product structure held an assembly
  bool mesh = false;      // the bodies are triangle meshes, not exact geometry
  QString format;         // label shown to the user, e.g. "STEP"
  QByteArray preview;     // encoded preview image, where the format carries one
  QStringList details;    // further lines describing the file
};

}  // namespace tvk::io
