// The status line's text about the step just undone or redone. It tells what
// happened last only until the document changes or is saved again; then the
// window puts "Bereit" in its place.
#pragma once

#include <QString>

class QLabel;

namespace tvk::app {

// "Rückgängig: <label>" or "Wiederholt: <label>".
QString stepStatusText(bool undone, const QString& label);
// After a change or save of the document: "Bereit" in place of a step text;
// any other status text (a prompt of a mode) stays.
void forgetStepStatus(QLabel& status);

}  // namespace tvk::app
