// Touch support for the whole widget interface, one application-wide event
// filter switched on by TARVIK_TOUCH (its presence counts, not its value):
// value fields get the program's keypad instead of the system keyboard, and
// free-text fields the system keyboard; dialogs are fitted into the screen,
// submenus are shown flat in their parent menu, scroll areas and item views
// scroll by dragging, and windows repaint after resizes and after the system
// keyboard came or went.
#pragma once

namespace tvk::app::platform {

// Installs the filter on the application object when TARVIK_TOUCH is set;
// once only, after the application object and the theme exist. The
// application object then carries the property tvkTouch (true).
void installTouchSupport();
// Whether the filter is installed.
bool touchSupportInstalled();
// Takes the filter out again, for tests and benchmarks that compare.
void removeTouchSupport();

// Updates every visible top-level window 120 ms later, once the system
// keyboard has settled.
void repaintAfterInputPanelChange();

}  // namespace tvk::app::platform
