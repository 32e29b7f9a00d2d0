// The side panels over the 3D view (simulation, analyses, milling) that the
// modules of those areas bring: at most one is open, it replaces the panel
// open before it, Escape closes it, and the overlay placement keeps it in its
// spot.
#pragma once

#include <QString>

namespace tvk::app {

class WindowContext;
class SidePanel;

// Shows the panel (a child of the window's viewer container) under the name
// at its spot; once it reports closed it leaves the tool stack and is deleted
// later.
void openSidePanel(WindowContext& context, SidePanel* panel, const QString& name);

}  // namespace tvk::app
