// The single entry for writing bodies into exchange files.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <TopoDS_Shape.hxx>

#include "io/DefaultBodyColor.h"
#include "io/ImportResult.h"

#include <functional>

namespace tvk::io {

struct ExportBody {
  QString name;
  TopoDS_Shape shape;
  // sRGB; every exported body has a colour
  double r = kDefaultBodyRed, g = kDefaultBodyGreen, b = kDefaultBodyBlue;
};

// The defaults are the values every caller starts from.
struct ExportOptions {
  double linearDeflection = 0.02;  // mm, for the mesh formats
  double angularDeflection = 0.3;  // rad, for the mesh formats
  bool binaryStl = true;
  QString stepSchema = QStringLiteral("AP242");  // "AP203", "AP214", anything else AP242
  QString author;                                // "Author" of OBJ, glTF and PLY files
  // While the mesh formats are meshed: progress on the caller's thread, and
  // a request to stop, asked on the kernel's threads. Either may be empty.
  ProgressCallback progress;
  std::function<bool()> cancelled;
};

// Filter text of the export dialog.
QString exportFilter();

// Writes the bodies to the file in the format its suffix names: STEP, IGES,
// STL, 3MF, OBJ, glTF/GLB, PLY or BREP. The target is replaced only when the
// whole file (and its companion files) was written. The mesh formats are
// meshed within the meshing budget: a quality too fine for the bodies is
// refused before meshing. On failure returns false and, when error is given,
// a German message. A face that no attempt could mesh fails the export when
// its body is closed; otherwise the file is written without it and notes,
// when given, get a German line naming it and its body.
bool exportShapes(const QString& path, const QList<ExportBody>& bodies, const ExportOptions& options = {},
                  QString* error = nullptr, QStringList* notes = nullptr);

}  // namespace tvk::io
