// The rows of a side panel that scroll below its heading.
#pragma once

class QScrollArea;
class QVBoxLayout;

namespace tvk::app {

class SidePanel;

// Puts the panel's rows into a scroll area below the heading and returns
// their layout: the window fixes a panel's height on a low screen, and the
// fields keep their own height instead of being squeezed by a long result.
QVBoxLayout* scrollingRows(SidePanel& panel, QScrollArea** area = nullptr);

}  // namespace tvk::app
