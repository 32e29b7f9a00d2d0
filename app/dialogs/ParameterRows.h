// The rules of the parameters table that need no widgets: the name a new row
// proposes, what each row's value column shows, and the hint that lists the
// sketch dimensions expressions can use.
#pragma once

#include "model/Parameter.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::model {
class Document;
}  // namespace tvk::model

namespace tvk::app {

// Values in the table show at most this many decimals.
constexpr int kParameterDecimals = 4;

// "Parameter" followed by the smallest n ≥ 1 for which no given name is
// exactly that text (untrimmed, case-sensitive).
QString proposeParameterName(const QStringList& names);

// What the value column shows for one row.
struct ParameterCheck {
  QString text;  // the value, or the reason it has none
  bool error = false;
};

// Evaluates the rows as the document's parameter list, in order, against a
// copy of the document, so that they see its sketch dimensions and the
// document itself stays untouched. An invalid or repeated name outranks the
// evaluation; of a repeated name the first row keeps its value.
std::vector<ParameterCheck> checkParameters(const model::Document& document,
                                            const std::vector<model::Parameter>& rows);

// "Skizzenbemaßungen: d1 = 40 · d2 = 14.3239": the named driving dimensions of
// all sketches in feature and constraint order, angles as their size in degrees.
QString sketchDimensionHint(const model::Document& document);

}  // namespace tvk::app
