#include "app/platform/AppUpdatePending.h"

namespace tvk::app::appupdate {

QString versionListUrl() {
  return QStringLiteral("https://www.kestrune.de/download/latest.json");
}

}  // namespace tvk::app::appupdate
