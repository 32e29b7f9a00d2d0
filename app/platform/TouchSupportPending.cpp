#include "app/platform/TouchSupportPending.h"

namespace tvk::app::platform {

void installTouchSupport() {}

}  // namespace tvk::app::platform
