// The window's own tools on its stack (ActiveTools.h): the feature panel and
// the prompt for the plane of a new sketch.
#pragma once

namespace tvk::app {

class MainWindow;

// The command panel editing a feature takes every pick, Return applies it and
// Escape cancels it; opened before the panel sets its selection filter, since
// a prompt it ends resets the filter.
void openFeaturePanelTool(MainWindow& window);

// The prompt's state shows as the window's property "pickPlane", which macros
// and tests read and set; the stack follows the property.

// Puts the prompt on the stack or takes it off as the property says.
void followPickPlaneProperty(MainWindow& window);
// Ends the prompt as Escape does: the default selection filter, the origin
// hidden again and the status "Bereit".
void leavePickPlane(MainWindow& window);

}  // namespace tvk::app
