// The program's own readers of closed CAD formats, as the import front end
// calls them.
#pragma once

#include "io/ImportResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tvk::io {

// Solid Edge part (.par), sheet-metal part (.psm) and assembly (.asm) files.
ImportResult readSolidEdge(const QString& path, const ProgressCallback& progress);

// Fusion archives (.f3d, .f3z).
ImportResult readFusion(const QString& path, const ProgressCallback& progress);

// The bodies of a Parasolid neutral binary transmit file; without a body the
// message (when given) says why, with bodies it lists what was skipped.
QList<ImportedBody> readParasolid(const QByteArray& data, QString* message);

// Quick test of a Parasolid transmit file: the text form's marker lines in the
// first 1024 bytes, or the binary marker at the start.
bool isParasolid(const QByteArray& data);

}  // namespace tvk::io
