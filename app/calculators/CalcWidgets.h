// The pieces every calculator dialog is made of: its spin boxes, its result
// label and the rows of the result table, and the recompute function a
// dialog binds to its widgets when it is built.
#pragma once

#include <QString>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QObject;

namespace tvk::app {

// Without parent (the form adopts it). Range and decimals are set before the
// value, so that neither the default range nor precision clips it; a unit
// becomes the suffix " unit".
QDoubleSpinBox* calcSpinBox(double value, double minimum, double maximum, int decimals, const QString& unit,
                            double step);

// As calcSpinBox, but a number typed beyond the range stays in the field (the
// value stays the last one within it) instead of losing the key, so that the
// dialog can refuse it by name with calcRangeRefusal.
QDoubleSpinBox* calcRangeSpinBox(double value, double minimum, double maximum, int decimals,
                                 const QString& unit, double step);

// For a field whose text is no value within its range: a paragraph in the
// warning colour naming the field, the typed text and the range; otherwise
// empty.
QString calcRangeRefusal(const QDoubleSpinBox* box, const QString& label);

// Without parent: rich text, word wrap, selectable with the mouse, at least
// 150 px high, at the top left.
QLabel* calcResultLabel();

// One row of the result table; label and value are inserted verbatim.
QString calcResultRow(const QString& label, const QString& value);

// Whole micrometres of a length in mm: "35 µm".
QString formatMicrons(double mm);

// Keeps the dialog's recompute function, which holds non-owning pointers to
// the dialog's widgets, in a child of the dialog, so that the dialog itself
// keeps no state.
void bindRecompute(QObject* dialog, std::function<void()> recompute);
// Runs the function bound to the dialog; nothing when none is.
void runRecompute(QObject* dialog);

}  // namespace tvk::app
