// ISO 286 limits and fits: deviations of a tolerance class such as "H7" or
// "g6" for nominal sizes up to 500 mm. Shared by the drawings and the fits
// calculator.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <map>

namespace tvk::drawing {

// Upper bounds of the 13 nominal size ranges in mm; each range runs from above
// the previous bound.
const std::array<double, 13>& fitRanges();

// Standard tolerance in µm by grade (4..11) and range. Grade 4 only serves Δ.
const std::map<int, std::array<int, 13>>& itGradeTable();

// Fundamental deviation of the shafts f, g, h (es) and k, m, n, p (ei) in µm
// by range; k holds the values of grades 4 to 7.
const std::map<char, std::array<int, 13>>& fundamentalDeviationTable();

QStringList holeFitClasses();
QStringList shaftFitClasses();

// Upper and lower deviation in mm of the class at the nominal size; false for
// an unknown class or size, which writes nothing. Either pointer may be null.
bool fitDeviations(const QString& tolClass, double nominal, double* upper, double* lower);

}  // namespace tvk::drawing
