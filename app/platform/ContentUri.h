// Files the operating system hands over as URIs ("content:" or "file:")
// instead of paths: the program works on a local copy, and a watcher writes
// every save of the copy back to the URI. Also the one road for offering a
// file to the user. GUI thread only.
#pragma once

#include <QString>

namespace tvk::app::platform {

// The URI the operating system handed over to be opened, empty when there is
// none; read once, then forgotten. This desktop hands over none: only
// setPendingOpenRequest fills it (document providers of other platforms, tests).
QString pendingOpenRequest();
void setPendingOpenRequest(const QString& uri);

// A local path to work on. A plain path comes back unchanged; a "content:" or
// "file:" URI (any case) is copied into a folder of its own below the cache
// location's "geoeffnet" and watched, so that saves of the copy reach the URI
// 700 to 1400 ms later. Empty on failure, with the German reason in *error.
QString localFileForUri(const QString& uri, QString* error = nullptr);

// Offers the file to the user: opens its folder with the desktop's handler.
// The title names the request where the desktop shows one.
bool shareFile(const QString& path, const QString& title);

}  // namespace tvk::app::platform
