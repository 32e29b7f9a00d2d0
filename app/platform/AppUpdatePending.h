// Stand-in for the updater until it is built: only the address of the version
// list, which the start-up hands to the application object for the update check.
#pragma once

#include <QString>

namespace tvk::app::appupdate {

QString versionListUrl();

}  // namespace tvk::app::appupdate
