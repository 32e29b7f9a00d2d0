// Stand-in for touch support until it is built: the start-up calls it where
// touch input will be set up, and it changes nothing.
#pragma once

namespace tvk::app::platform {

void installTouchSupport();

}  // namespace tvk::app::platform
