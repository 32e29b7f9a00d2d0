// The window's own tools on its stack (ActiveTools.h): the feature panel, the
// prompt for the plane of a new sketch and the mate panel.
#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace tvk::app {

class MainWindow;
class WindowContext;

// The command panel editing a feature takes every pick, Return applies it and
// Escape cancels it; opened before the panel sets its selection filter, since
// a prompt it ends resets the filter.
void openFeaturePanelTool(MainWindow& window);

// Waits for the plane of a new sketch: the first usable pick starts the
// sketch on it (MainWindow::takePlanePick); Escape leaves.
void openPickPlanePrompt(MainWindow& window);
bool pickingPlane(const MainWindow& window);
// Ends the prompt as Escape does: the default selection filter, the origin
// hidden again and the status "Bereit".
void leavePickPlane(MainWindow& window);

// The open mate panel takes every pick and the keys `takeKey` takes; while it
// is open the window is busy. Escape and a replacing panel run `close` (null:
// the panel is deleted). It leaves the stack when it is deleted.
void openMatePanelTool(WindowContext& context, QWidget* panel, std::function<void()> acceptPick,
                       std::function<bool(QKeyEvent*)> takeKey = {}, std::function<void()> close = {});

}  // namespace tvk::app
