// The program's own readers of closed CAD formats, as the import front end
// calls them.
#pragma once

#include "io/ImportResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace tvk::io {

// Solid Edge part (.par), sheet-metal part (.psm) and assembly (.asm) files.
ImportResult readSolidEdge(const QString& path, const ProgressCallback& progress);
// The format label of a Solid Edge file by its suffix.
QString solidEdgeFormat(const QString& path);

// Fusion archives (.f3d, .f3z). stop (when set) is asked between bodies, on
// the reading thread; once it says so, the import ends as cancelled.
ImportResult readFusion(const QString& path, const ProgressCallback& progress,
                        const std::function<bool()>& stop = {});

// The bodies of a Parasolid neutral binary transmit file; without a body
// error (when given) says why, with bodies it lists what was skipped.
QList<ImportedBody> readParasolid(const QByteArray& data, QString* error);

// The bodies of one blob of ACIS/ShapeManager binary data (the ".smb" entries
// of Fusion archives), in millimetres and named "Körper 1", "Körper 2", …. The
// note (when given) is overwritten: why no body came out, or what the bodies
// left out, joined by "; ". skipped (when given) receives every message of the
// blob, each once, also those a note without bodies leaves unsaid. goOn (when
// set) is asked before each body record; false ends the reading there.
std::vector<ImportedBody> readSab(const QByteArray& data, QString* note, QStringList* skipped = nullptr,
                                  const std::function<bool()>& goOn = {});

// The body records of one such blob, counted without building any: 0 for
// data that is no blob (readSab then says why).
qsizetype countSabBodies(const QByteArray& data);

// Quick test of a Parasolid transmit file: the text form's marker lines in the
// first 1024 bytes, or the binary marker at the start.
bool isParasolid(const QByteArray& data);

}  // namespace tvk::io
