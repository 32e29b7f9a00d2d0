// Files the operating system hands over while the program runs: each time the
// application becomes active, a file waiting to be opened is opened shortly
// after, once the platform has delivered it.
#pragma once

#include <functional>

class QObject;

namespace tvk::app {

class MainWindow;

// Opens the file the operating system handed over, if there is one: a failed
// local copy is a warning toast; otherwise the window asks about unsaved
// changes first, since the user did not start this from the window.
void openPendingFile(MainWindow* window);

// Every switch of the application to active arms its own shot of the job,
// 200 ms later; the job dies with the context.
void runOnEveryActivation(QObject* context, std::function<void()> job);

// openPendingFile on every activation, for the life of the window.
void openPendingFileOnActivation(MainWindow* window);

}  // namespace tvk::app
