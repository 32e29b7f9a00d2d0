// Reading CalculiX's nodal results ("job.frd", ASCII) and, for a modal
// study, its eigenfrequencies ("job.dat") into a result record.
#pragma once

#include "sim/Records.h"

#include <QByteArray>
#include <QString>

namespace tvk::sim {

// Fills the fields of `result.type` for the nodes of `result.mesh`. True when
// it holds displacements, temperatures or mode shapes (and, for a modal
// study, at least one frequency); otherwise false with `result.message` set.
bool readCalculixResults(const QString& frdPath, const QString& datPath, Result& result);

// The value in 0-based column `column` of an ".frd" data line: the twelve
// characters from 13 + 12·column, or 0 when absent or not a number.
double frdValue(const QByteArray& line, int column);

}  // namespace tvk::sim
