// The first size of a tool dialog, grown where its content needs more.
#pragma once

class QDialog;

namespace tvk::app {

// Resizes the dialog to width × height, or larger where its rows need it:
// wrapped texts need more height at a given width than the layout's minimum
// tells, and a window's height does not follow its width by itself.
void setInitialSize(QDialog& dialog, int width, int height);

}  // namespace tvk::app
