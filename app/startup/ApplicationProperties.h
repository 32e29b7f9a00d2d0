// What the start-up leaves on the application object for the parts that read
// it later: the update check's address and build, the settings dialog's
// graphics mode.
#pragma once

#include <QString>

class QCoreApplication;

namespace tvk::app {

// Sets "updateUrl", "buildId" (empty) and "softwareGl" (the reason for
// software rendering; empty when the graphics driver renders).
void setApplicationProperties(QCoreApplication& app, const QString& softwareReason);

}  // namespace tvk::app
