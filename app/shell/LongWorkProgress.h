// The window's answer to long work inside a recompute (a large mesh turned
// into a solid): after a moment a window-modal progress dialog with the
// work's text and "Abbrechen". While it shows, only the dialog and painting
// are served; timers and input meant for the rest of the window wait, so that
// nothing starts another edit or recompute inside the running one.
#pragma once

#include "model/LongWork.h"

class QWidget;

namespace tvk::app {

// A fresh answer for one recompute; its dialog closes when the answer (and
// every copy of it) is gone.
model::LongWorkAnswer longWorkProgress(QWidget* window);

// How long work may run before the dialog shows.
inline constexpr int kLongWorkDialogDelayMs = 400;

}  // namespace tvk::app
