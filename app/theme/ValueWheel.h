// The mouse wheel over a scrolling panel scrolls the panel: a value field
// inside it (spin box, choice list, slider) takes the wheel only while it has the
// keyboard focus, so that scrolling past it changes no value on the way.
#pragma once

class QApplication;

namespace tvk::app {

// Once per application; later calls do nothing.
void installValueWheelRule(QApplication& app);

}  // namespace tvk::app
