// General tolerances after ISO 2768-1 for lengths and angles, and the class a
// sheet's title block names.
#pragma once

#include <QChar>
#include <QString>

#include "drawing/Sheet.h"

namespace tvk::drawing {

// ± deviation in mm of class f, m, c or v (either case) for a length; false,
// leaving the output alone, for another class or where the table has no value.
bool iso2768Linear(QChar cls, double length, double& deviation);

// ± deviation in degrees for the length of the shorter leg in mm.
bool iso2768Angular(QChar cls, double shorterLeg, double& deviationDeg);

// The lower-case class letter of a text such as "ISO 2768-mK"; false when the
// text names none.
bool readGeneralToleranceClass(const QString& text, QChar* cls);

// The class of the sheet's "Allgemeintoleranz", 'm' when none can be read.
QChar generalToleranceClass(const Sheet& sheet);

}  // namespace tvk::drawing
