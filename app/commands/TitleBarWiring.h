// The title bar's buttons on the commands of the table, and the file menu.
#pragma once

class QMenu;
class QToolButton;

namespace tvk::app {

class WindowContext;

// Every tool button of the window whose "act" names a command triggers it; a
// button marked "fileMenu" gets the file menu. Runs once the table is full.
void wireTitleBarAndFileMenu(WindowContext& context);

// Object names of the file menu's two submenus, for the code that fills them.
inline constexpr char kRecentMenuName[] = "RecentMenu";
inline constexpr char kExamplesMenuName[] = "ExamplesMenu";

}  // namespace tvk::app
